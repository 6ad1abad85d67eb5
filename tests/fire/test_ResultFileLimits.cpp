// A result file whose description claims more than a run ever writes, or nests deeper than one
// does, is refused at once with what it claims, naming the file; nothing of it is read.
#include "common/TestHelpers.h"

#include "base/u_Errors.h"
#include "fire/uZoneMathResultStreamSerializer.h"
#include "zone/u_Ovindra.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The reason the file is refused; empty when it is read.
QString Load(const QString &AFileName)
{
    TZoneMath m;
    try {
        TZoneMathResultStreamSerializer::Load(&m, AFileName);
    } catch (const EQvError &e) {
        return e.message();
    }
    return QString();
}

QByteArray MetaBlock(const QByteArray &AText, qint64 AClaimed)
{
    QByteArray size(8, '\0');
    qToLittleEndian<qint64>(AClaimed, size.data());
    return size + AText;
}

} // namespace

TEST(ResultFileLimits, ADescriptionOverItsLimitsIsRefusedInWords)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("XqScen1.xqresult"));
    const QString tail = QStringLiteral("\nФайл: ") + QDir::toNativeSeparators(name);

    // A description claiming 2 GB (a sparse file): refused before it is read.
    WriteTestFile(name, MetaBlock("<Root/>", qint64(2) << 30));
    ASSERT_TRUE(QFile::resize(name, (qint64(2) << 30) + 8));
    EXPECT_EQ(Load(name),
              QStringLiteral("Ошибка чтения результатов расчета: описание расчета размером 2048 МБ больше "
                             "допустимых 16 МБ") +
                  tail);

    // The largest claim a size field can hold is named in megabytes all the same.
    WriteTestFile(name, MetaBlock("<Root/>", std::numeric_limits<qint64>::max()));
    EXPECT_EQ(Load(name),
              QStringLiteral("Ошибка чтения результатов расчета: описание расчета размером 8796093022208 МБ "
                             "больше допустимых 16 МБ") +
                  tail);

    const QByteArray deep = QByteArray("<a>").repeated(17) + QByteArray("</a>").repeated(17);
    WriteTestFile(name, MetaBlock(deep, deep.size()));
    EXPECT_EQ(Load(name), QStringLiteral("Ошибка чтения результатов расчета: описание расчета не прочитано: "
                                         "вложенность элементов XML глубже допустимых 16 уровней") +
                              tail);
}
