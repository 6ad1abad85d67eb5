#pragma once
// The small popup that sets the parameters of one path segment of the evacuation network:
// length, width, kind, direction and, in a scenario, the calculation point it carries.
// GUI thread only.
#include "base/u_ModelTypes.h"

#include "base/ui/NumberField.h"
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TPipeLine;

// Top-left corner of the popup opened at ACursor: 5 px up and left of the cursor, then kept 50 px
// inside AMain wherever it would pass one of its edges. Where the window system ignores
// positions (APositionsHonoured false) it is centred on AParent instead.
QPoint AreaParamPlacement(const QPoint &ACursor, const QSize &APopup, const QRect &AMain,
                          bool APositionsHonoured, const QRect &AParent);
// False on window systems that place top-level windows themselves (Wayland, offscreen, minimal).
bool WindowPositionsHonoured();

class TFpar : public QDialog {
    Q_OBJECT
public:
    explicit TFpar(QWidget *AOwner);

    // Shows the popup modally for segment n of APL; True when it was closed by applying.
    bool par(TPipeLine *APL, int n, TModelType AModelType);
    // The first half of par: remembers the segment and fills the controls (no placement, not shown).
    void Prepare(TPipeLine *APL, int n, TModelType AModelType);
    // Checks the input and writes it into the segment; False (after a message) keeps it open
    // and leaves the segment as it was.
    bool Apply();

    // The message shower (a plain message box unless replaced).
    std::function<void(const QString &)> OnMessage;

    QGroupBox *Box = nullptr;
    TNumberEdit *Ledit = nullptr;
    TNumberEdit *Dedit = nullptr;
    QComboBox *KeEdit = nullptr;
    QCheckBox *CBarrow = nullptr;
    QCheckBox *chkCalcPoint = nullptr;
    QLineEdit *edtCalcPoint = nullptr;
    QPushButton *btn_Apply = nullptr;
    QPushButton *btn_Cancel = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    void chkCalcPointClick();
    void btn_ApplyClick();
    void ShowMessage(const QString &AText);
    // The number of a length or width edit; false after a message naming the field and its range.
    bool ReadSize(TNumberEdit *AEdit, double &AValue);

    TPipeLine *PL = nullptr; // not owned
    int nn = 0;
    QPoint FDragOffset;
    bool FDragging = false;
};
