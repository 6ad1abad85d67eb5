#pragma once
// Makes an action's image blink: the action walks through a list of image indexes on a timer
// and gets its own image back when the blinking stops. The image of an index comes from
// IconForIndex; the current index is kept in the action's "qvImageIndex" property. GUI thread only.
#include <QIcon>
#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QTimer;

class TActionBlinking : public QObject {
    Q_OBJECT
public:
    explicit TActionBlinking(QObject *AOwner = nullptr);
    ~TActionBlinking() override;

    // A running blink goes on unchanged.
    void Enable(QAction *AAction, const std::vector<int> &AIndexes, int AInterval);
    void Disable();
    bool Enabled() const;
    void TimerTick();

    QAction *Action() const { return FAction; }
    int SavedImageIndex() const { return FImageIndex; }

    // The image index of an action (-1 when none was given) and its setter, which also shows the
    // icon of that index when IconForIndex knows one.
    static int ImageIndex(const QAction *AAction);
    static void SetImageIndex(QAction *AAction, int AIndex);
    static std::function<QIcon(int)> IconForIndex;

private:
    int FInd = 0;
    std::vector<int> FIndexes;
    QTimer *FTimer = nullptr;
    QAction *FAction = nullptr;
    int FImageIndex = -1;
};
