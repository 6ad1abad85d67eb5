/*
 * Turns the font record into a QFont, lets the user change it in Qt's dialog, and converts an
 * accepted selection back.
 */
#include "base/ui/u_FontPrmDlg.h"
#include "base/u_UserPrompts.h"

#include <QFont>
#include <QFontDialog>

bool ChangeFontPrmByDialog(TFontPrm &AFont, QWidget *AParent)
{
    QFont font;
    AFont.ToFont(font, true);
    QFontDialog dlg(font, AParent);
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    if (UserPrompts().RunModal(dlg) != QDialog::Accepted)
        return false;
    AFont.FromFont(dlg.selectedFont());
    return true;
}
