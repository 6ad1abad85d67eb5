#pragma once
// The pictures of the commands: SVG files on a 16x16 grid under resources/icons/, one per icon key
// of the action table, rendered at the asked size. Qt's SVG image-format plugin does the rendering,
// so this unit needs no more than QtGui.
#include <QImage>
#include <QString>

// The picture of a key of the action table; a null image for an empty or unknown key.
QImage ActionIconImage(const QString &key, int size = 16);
// The program's own icon.
QImage ProgramIconImage(int size = 64);
