/*
 * Follows a temporary file through its life: created under a name of its own in the private
 * folder, open both ways, still on disk after Close, and deleted with its stream object.
 */
#include "base/TempFileUtils.h"
#include "base/u_GlobalState.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(TTempFileStream, CreatesANewFileInTheTemporaryFolderAndDeletesItWhenFreed)
{
    QString name;
    {
        TTempFileStream first(QStringLiteral(".rtf"));
        // The extension may come with or without its dot; both give the same ending.
        TTempFileStream second(QStringLiteral("rtf"));
        name = first.FileName();
        const QFileInfo info(name);
        EXPECT_EQ(info.absolutePath() + QLatin1Char('/'), GetPrivateTempPath());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("tmp")));
        EXPECT_TRUE(name.endsWith(QStringLiteral(".rtf")));
        EXPECT_TRUE(second.FileName().endsWith(QStringLiteral(".rtf")));
        EXPECT_NE(second.FileName(), name);
        EXPECT_TRUE(info.exists());
        EXPECT_TRUE(first.isOpen());
        EXPECT_TRUE(first.isReadable() && first.isWritable());
    }
    EXPECT_FALSE(QFileInfo::exists(name));
}

TEST(TTempFileStream, WritesTextInCodePage1251AndHandsTheClosedFileOver)
{
    TTempFileStream stream(QStringLiteral(".txt"));
    stream.WriteString(QStringLiteral("Дом {1} α"));
    stream.Close();
    stream.Close(); // a second close does nothing
    // The name stays valid after Close, and the written text can be read through another handle.
    QFile other(stream.FileName());
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    // Each Cyrillic letter takes one byte, and "{1}" is written as it stands.
    EXPECT_EQ(other.readAll(), QByteArray("\xC4\xEE\xEC {1} ?")); // no 8-bit form: "?"
}
