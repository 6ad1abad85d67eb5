#pragma once
// Editing a floor's background picture in an outside image editor: the picture is copied to a
// ".bmp" file, opened with the desktop's program or one the user picks, and taken back when the
// user accepts after the file has changed. GUI thread only.
#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class TFireModel;

class TBackImageEditForm : public QDialog {
public:
    // The file must exist.
    TBackImageEditForm(QWidget *AOwner, const QString &AFileName);
    ~TBackImageEditForm() override;

    // Edits the picture of floor AFloorIndex (the active floor when negative) of the model.
    static void Execute(QWidget *AOwner, TFireModel *AFireModel, int AFloorIndex);

    bool Changed() const { return FChanged; }
    QTimer *TimerUpdate() const { return FTimer; }
    QLabel *StatusPanel() const { return FStatus; }
    QPushButton *EditButton() const { return FEditButton; }
    QPushButton *OpenWithButton() const { return FOpenWithButton; }
    QPushButton *CancelButton() const { return FCancelButton; }
    // One tick of the timer.
    void CheckFile();

private:
    void StartEdit();
    void StartOpenWith();

    QString FFileName;
    QDateTime FDateTimeChange;
    bool FChanged = false;
    QLabel *FStatus = nullptr;
    QPushButton *FEditButton = nullptr;
    QPushButton *FOpenWithButton = nullptr;
    QPushButton *FAcceptButton = nullptr;
    QPushButton *FCancelButton = nullptr;
    QTimer *FTimer = nullptr;
};
