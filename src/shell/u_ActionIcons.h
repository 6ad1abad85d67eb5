#pragma once
// The pictures of the commands, drawn in code on a 16x16 grid (scaled to the asked size), so that
// the program carries no picture files for them. GUI thread only (text glyphs need the font system).
#include <QImage>
#include <QString>

// The picture of a key of the action table; a null image for an empty or unknown key.
QImage ActionIconImage(const QString &key, int size = 16);
// The program's own icon.
QImage ProgramIconImage(int size = 64);
