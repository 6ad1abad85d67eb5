#pragma once
// The form of one fire-protection system ("Система противопожарной защиты") with its supporting
// document; a common item is shown read-only. GUI thread only.
#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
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
    // "Открыть файл".
    void OpenDocument();
    // "...".
    void BrowseDocument();
    // "ОК": false (the form stays) when a field is refused.
    bool TrySave();

private:
    QString DocumentText() const;

    TFPSItemList *FDict;
    TFPSItem *FItem;
    QLineEdit *FName = nullptr;
    QDoubleSpinBox *FTf = nullptr;
    QDoubleSpinBox *FPe = nullptr;
    QComboBox *FDocument = nullptr;
    QToolButton *FBrowse = nullptr;
    QPushButton *FOpen = nullptr;
    QPushButton *FOk = nullptr;
};
