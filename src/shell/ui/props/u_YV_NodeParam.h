#pragma once
// The node editor "Узел": number and floor of one node and, for an entrance, its persons, the
// projection area of one person (picked from the person categories or typed) and the mobility
// group; or persons, area and group of all selected entrances at once. A small semi-transparent
// tool window by the mouse. Every field is checked before anything is written. GUI thread only.
#include "base/ui/NumberField.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class QToolButton;
class TIconHintX;
class TPipeLine;

class TFuzel : public QDialog {
    Q_OBJECT
public:
    explicit TFuzel(QWidget *AParent = nullptr);
    ~TFuzel() override;

    // Edits node n; true when accepted.
    bool par_uz(TPipeLine *AHollant, int n);
    // Edits every selected entrance; true when accepted.
    static bool EditSelectedNodes(TPipeLine *AHollant, QWidget *AParent = nullptr);

    // The parts of par_uz and EditSelectedNodes before the modal loop (tests drive the form).
    void SetupNode(TPipeLine *AHollant, int n);
    void SetupSelectedNodes(TPipeLine *AHollant);
    // Checks the fields and writes them; false (with a message) when a field is refused.
    bool Accept();
    // Esc: asks when something changed.
    void EscapePressed();
    bool IsChanged() const;
    void GoToCursor();

    QLineEdit *EditNumber = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    TNumberEdit *EditEtag = nullptr;
    TNumberEdit *EditH = nullptr;
    QComboBox *EditPlCh = nullptr;
    QComboBox *CBMM = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    TIconHintX *FHint = nullptr;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;

private:
    void TakeBackups();
    void SetEntranceFields(bool AEnabled);
    void HintTick();
    void ShowCategoryHint(const QPoint &AGlobal, int ARow);
    bool AcceptSingle();
    bool AcceptMulti();
    void Refuse(QWidget *AField, const QString &AText);
    enum class TRead { Value, Blank, Refused };
    // The number typed into an entrance field of AInput's range; blank text is a value of its own
    // only where AMayBeBlank (multi mode: the nodes keep theirs).
    TRead ReadEntranceField(QWidget *AField, const TInputField &AInput, const QString &ANotNumber,
                            const QString &ANegative, bool AMayBeBlank, double &AValue);

    TPipeLine *PL = nullptr;
    int FNode = 0;
    bool FIsMultiNodes = false;
    QTableView *FList = nullptr;
    QTimer *FTimer = nullptr;
    QPoint FDragStart;
    QString FEditPlChBackup, FEditHBackup, FCBMMBackup, FEditNumberBackup, FEditEtagBackup;
};
