#pragma once
// The set-scale dialog: asks for the real length of the segment picked on a floor's picture.
// GUI thread only.
#include "base/ui/NumberField.h"
#include <QDialog>
#include <QPoint>

class QCheckBox;
class QPushButton;
class TFloorList;
class TScale;

class TFSetScale : public QDialog {
    Q_OBJECT
public:
    // Result codes of OpenModal.
    enum : int {
        srAccepted = 1,
        srCancelled = 2,
        srCleared = 11,
        srAcceptedForAll = 12,
    };

    TFSetScale(TScale *AScale, TFloorList *AFloorList, bool AForAll, QWidget *AParent = nullptr);

    // Builds the dialog at APoint (screen pixels; a negative coordinate centres it over the main
    // window on that axis), runs it and returns one of the codes above.
    static int OpenModal(TScale *AScale, TFloorList *AFloorList, const QPoint &APoint, bool AForAll);
    // Top-left corner of a dialog of ADialog size for APoint, kept on a screen of AScreen size.
    static QPoint Placement(const QPoint &APoint, const QSize &ADialog, const QRect &AMain,
                            const QSize &AScreen);

    // The code the dialog ended with (2 while it runs or after it was closed otherwise).
    int Code() const;

    TNumberEdit *EditLength = nullptr;
    QCheckBox *chkIsDefault = nullptr;
    QCheckBox *cbForAll = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *btClear = nullptr;

private:
    void AcceptClick();
    void ClearClick();

    TScale *FScale;
    TFloorList *FFloorList;
};
