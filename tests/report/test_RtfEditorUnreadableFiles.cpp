// A file the text editor cannot read because it is no regular file (a folder, a pipe, a device) is
// named with the reason at once, without waiting on a pipe, and the text shown stays.
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "report/ui/RtfEditor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(RtfEditorUnreadableFiles, AFileThatCannotBeReadIsNamedWithTheReason)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.rtf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("device.rtf"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString folder = dir.filePath(QStringLiteral("folder.rtf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        QString File;
        QString Message;
    } cases[] = {
        {pipe,
         QStringLiteral("Не удалось открыть файл \"pipe.rtf\": это именованный канал (FIFO), а не файл")},
        {device, QStringLiteral("Не удалось открыть файл \"device.rtf\": это устройство, а не файл")},
        {folder, QStringLiteral("Не удалось открыть файл \"folder.rtf\": это папка, а не файл")},
    };
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi old text\\par}");
    for (const auto &c : cases) {
        QStringList messages;
        TRecordingPrompts prompts;
        prompts.Seen = [&](const TRecordingPrompts::TPrompt &APrompt) { messages << APrompt.Text; };
        EXPECT_FALSE(ed.LoadFromFile(c.File)) << c.File.toStdString();
        EXPECT_EQ(messages, QStringList{c.Message});
        EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("old text"));
    }
}
