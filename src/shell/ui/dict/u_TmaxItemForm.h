#pragma once
// The form of one outdoor temperature ("Температура наружного воздуха"); a common item is shown
// read-only. GUI thread only.
#include <QDialog>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class TTmaxItem;

class TTmaxItemForm : public QDialog {
public:
    TTmaxItemForm(QWidget *AOwner, TTmaxItem *AItem);

    // True when accepted; the item then holds the fields.
    static bool OpenModal(TTmaxItem *AItem, QWidget *AOwner = nullptr);

    QLineEdit *RegionEdit() const { return FRegion; }
    QLineEdit *PlaceEdit() const { return FPlace; }
    QDoubleSpinBox *TmaxEdit() const { return FTmax; }
    QPushButton *OkButton() const { return FOk; }
    // "ОК": false (the form stays) when a field is refused.
    bool TrySave();

private:
    TTmaxItem *FItem;
    QLineEdit *FRegion = nullptr;
    QLineEdit *FPlace = nullptr;
    QDoubleSpinBox *FTmax = nullptr;
    QPushButton *FOk = nullptr;
};

// A read-only edit looks like its window, as in every form of the program.
void DictSetReadOnlyLook(QWidget *AEdit);
