#include "shell/u_ActionIcons.h"

#include <QFile>
#include <QImageReader>

namespace {
// Renders a picture of the resources at size x size; a null image when there is none.
QImage RenderSvg(const QString &path, int size)
{
    if (size <= 0 || !QFile::exists(path))
        return {};
    QImageReader reader(path, "svg");
    // The plugin draws the vector picture at this size instead of scaling a 16 px bitmap.
    reader.setScaledSize(QSize(size, size));
    const QImage img = reader.read();
    if (img.isNull()) {
        // Only a broken installation gets here (the plugin of package qt6-svg is missing).
        qWarning("%s: %s", qPrintable(path), qPrintable(reader.errorString()));
        return {};
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Keys are file names in the icons folder; anything else (a path, another folder) is no key.
bool IsIconKey(const QString &key)
{
    if (key.isEmpty())
        return false;
    for (QChar c : key)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    return true;
}
} // namespace

QImage ActionIconImage(const QString &key, int size)
{
    if (!IsIconKey(key))
        return {};
    return RenderSvg(QStringLiteral(":/icons/%1.svg").arg(key), size);
}

QImage ProgramIconImage(int size)
{
    return RenderSvg(QStringLiteral(":/icons/app/quorvantile.svg"), size);
}
