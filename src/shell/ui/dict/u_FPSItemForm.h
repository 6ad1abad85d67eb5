#pragma once
// The form of one fire-protection system ("Система противопожарной защиты") with its supporting
// document; a common item is shown read-only. GUI thread only.
#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFPSItem;
class TFPSItemList;

class TFPSItemForm : public QDialog {
public:
    TFPSItemForm(QWidget *AOwner, TFPSItemList *ADict, TFPSItem *AItem);

    // True when accepted; the item then holds the fields.
    static bool OpenModal(TFPSItemList *ADict, TFPSItem *AItem, QWidget *AOwner = nullptr);

    QLineEdit *NameEdit() const { return FName; }
    QDoubleSpinBox *TfEdit() const { return FTf; }
    QDoubleSpinBox *PeEdit() const { return FPe; }
    QComboBox *DocumentBox() const { return FDocument; }
    QToolButton *BrowseButton() const { return FBrowse; }
    QPushButton *OpenButton() const { return FOpen; }
    QPushButton *OkButton() const { return FOk; }
    // Under the probability: which value counts and why.
    QLabel *PeNote() const { return FPeNote; }
    // "Открыть файл".
    void OpenDocument();
    // "...".
    void BrowseDocument();
    // "ОК": false (the form stays) when a field is refused.
    bool TrySave();

private:
    QString DocumentText() const;
    // A time between failures above 0 decides the probability (exp(-1000 / T)): the edit then
    // shows that value, read-only, and the note says so; at 0 the typed probability counts.
    void FollowTf();

    TFPSItemList *FDict;
    TFPSItem *FItem;
    QLineEdit *FName = nullptr;
    QDoubleSpinBox *FTf = nullptr;
    QDoubleSpinBox *FPe = nullptr;
    QLabel *FPeNote = nullptr;
    double FTypedPe = 0; // the probability typed (or stored) while no time is given
    QComboBox *FDocument = nullptr;
    QToolButton *FBrowse = nullptr;
    QPushButton *FOpen = nullptr;
    QPushButton *FOk = nullptr;
};
