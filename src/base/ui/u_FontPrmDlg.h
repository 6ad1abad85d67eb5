#pragma once
// The font dialog of a font record. GUI thread only.
#include "base/u_FontPrm.h"

class QWidget;

// Shows the font dialog set to AFont (size included). On acceptance AFont takes the chosen name,
// size and style and the result is True; otherwise nothing changes. The colour is kept: the
// dialog offers none.
bool ChangeFontPrmByDialog(TFontPrm &AFont, QWidget *AParent = nullptr);
