#pragma once
// The form of one outdoor temperature ("Температура наружного воздуха"); a common item is shown
// read-only. GUI thread only.
#include <QDialog>

class IDictItemList;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class TDictItem;
class TTmaxItem;

class TTmaxItemForm : public QDialog {
public:
    // ADict: the list AItem is edited for (in it, or to be added to it).
    TTmaxItemForm(QWidget *AOwner, const IDictItemList &ADict, TTmaxItem *AItem);

    // True when accepted; the item then holds the fields.
    static bool OpenModal(const IDictItemList &ADict, TTmaxItem *AItem, QWidget *AOwner = nullptr);

    QLineEdit *RegionEdit() const { return FRegion; }
    QLineEdit *PlaceEdit() const { return FPlace; }
    QDoubleSpinBox *TmaxEdit() const { return FTmax; }
    QPushButton *OkButton() const { return FOk; }
    // "ОК": false (the form stays) when a field is refused.
    bool TrySave();

private:
    const IDictItemList &FDict;
    TTmaxItem *FItem;
    QLineEdit *FRegion = nullptr;
    QLineEdit *FPlace = nullptr;
    QDoubleSpinBox *FTmax = nullptr;
    QPushButton *FOk = nullptr;
};

// A read-only edit looks like its window, as in every form of the program.
void DictSetReadOnlyLook(QWidget *AEdit);
// Whether the user part of ADict can be written with ACandidate, the fields typed into AForm, in
// place of AItem (an item without a key yet is one to be added): otherwise a message over AForm
// names the bound of the file's reader, and the form stays open with what was typed.
bool DictFormFits(QWidget *AForm, const IDictItemList &ADict, const TDictItem &AItem,
                  const TDictItem &ACandidate);
