#pragma once
// The editor's find and replace window: modeless, it searches the editor it belongs to.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCustomRtfEditor;

class TFindReplaceForm : public QDialog {
    Q_OBJECT
public:
    TFindReplaceForm(TCustomRtfEditor *AEditor, QWidget *AParent = nullptr);

    // Find only, or find and replace; the search text starts as AText.
    void Start(bool Replace, const QString &AText);

    QLineEdit *edtFind = nullptr;
    QLineEdit *edtReplace = nullptr;
    QCheckBox *chkMatchCase = nullptr;
    QPushButton *btnFindNext = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnReplaceAll = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void UpdateButtons();

    TCustomRtfEditor *FEditor;
    QLabel *FReplaceLabel = nullptr;
    bool FReplace = false;
};
