#pragma once
// The maximum fire area of the fuel-load page: the rule (1, 2 or 4 times the fire room's area,
// or a given area) and the area it gives. GUI thread only.
#include "plan/u_GraphicXQ.h"

#include "base/ui/NumberField.h"
#include <QGroupBox>

class QRadioButton;
class QToolButton;

class TfrMaxFireSquareFrame : public QGroupBox {
public:
    explicit TfrMaxFireSquareFrame(QWidget *AParent = nullptr);

    static const QString HelpText;

    TFpMaxIndex GetSelectedIndex() const;
    void SetSelectedIndex(TFpMaxIndex AIndex);
    // The area edit as a real at 2 decimals, as it is shown (0 for no number).
    double GetMaxFireSquare() const;
    void SetMaxFireSquare(double AValue);
    // The fire room's area, m2; 0 without a fire room.
    void SetFireRoomSquare(double AValue) { FFireRoomSquare = AValue; }

    // A rule was picked: only "Задать" lets the area be typed, the others compute it.
    void rgMainClick();
    void btnHelpClick();

    QRadioButton *RuleButton(TFpMaxIndex AIndex) const { return FItems[AIndex]; }
    TNumberEdit *edMaxFireSquare() const { return FEdit; }

private:
    double FFireRoomSquare = 0;
    QRadioButton *FItems[4] = {};
    TNumberEdit *FEdit = nullptr;
    QToolButton *FHelp = nullptr;
};
