#include "shell/u_ActionIcons.h"
#include "shell/u_ActionTable.h"

#include <QFile>
#include <QImageReader>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// Share of the picture covered by paint: the sum of alpha over the whole square.
double Coverage(const QImage &img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qAlpha(img.pixel(x, y));
    return sum / (255.0 * img.width() * img.height());
}

// The longer side of the box around everything painted.
int Extent(const QImage &img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return std::max(box.width(), box.height());
}
} // namespace

TEST(TActionIcons, SvgImagePluginLoads)
{
    // Without Qt's SVG image-format plugin (package qt6-svg) every command would lose its picture.
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("svg"));
}

TEST(TActionIcons, EveryKeyOfTheActionTableHasAPictureFillingItsSquare)
{
    QSet<QString> keys;
    for (const TActionDef &def : ActionTable())
        if (*def.Icon)
            keys.insert(QLatin1String(def.Icon));
    ASSERT_FALSE(keys.isEmpty());
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(key)));
        for (int size : {16, 32}) {
            const QImage img = ActionIconImage(key, size);
            ASSERT_FALSE(img.isNull()) << size;
            EXPECT_EQ(img.size(), QSize(size, size));
            EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
            // The thinnest pictures (a few strokes) cover 12% of the square.
            EXPECT_GT(Coverage(img), 0.08) << size;
            // Every picture spans at least 12 of the 16 grid units one way; a file drawn for
            // another grid than its viewBox would come out shrunk into a corner.
            EXPECT_GE(Extent(img), size * 5 / 8) << size;
        }
    }
}

TEST(TActionIcons, EmptyUnknownAndPathLikeKeysHaveNoPicture)
{
    for (const char *key : {"", "no such picture", "nosuchkey", "Save", "save.svg", ":/icons/save.svg",
                            "../icons/save", "app/quorvantile"})
        EXPECT_TRUE(ActionIconImage(QLatin1String(key), 16).isNull()) << key;
    EXPECT_TRUE(ActionIconImage(QStringLiteral("save"), 0).isNull());
}

TEST(TActionIcons, ProgramIconFillsItsSquare)
{
    for (int size : {16, 64}) {
        const QImage img = ProgramIconImage(size);
        ASSERT_EQ(img.size(), QSize(size, size)) << size;
        EXPECT_GT(Coverage(img), 0.8) << size;
    }
}
