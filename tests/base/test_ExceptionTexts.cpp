// What a user reads of an exception: an EQvError's message as it is; running out of memory and the
// standard library's other failures in Russian, never their English names. Every place that shows
// or passes on an exception's text goes through ExceptionText: a what() anywhere else in src/
// fails the last test, naming the file and the line.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "base/u_Errors.h"

#include <new>
#include <stdexcept>

TEST(ExceptionTexts, RussianForEveryKind)
{
    EXPECT_EQ(ExceptionText(EQvError(QStringLiteral("Файл не найден"))), QStringLiteral("Файл не найден"));
    const QString memory = QStringLiteral("Недостаточно памяти: данные слишком велики для этого компьютера.");
    EXPECT_EQ(ExceptionText(std::bad_alloc()), memory);
    EXPECT_EQ(ExceptionText(std::bad_array_new_length()), memory);
    EXPECT_EQ(ExceptionText(std::length_error("vector::_M_realloc_insert")), memory);
    EXPECT_EQ(ExceptionText(std::out_of_range("vector::_M_range_check")),
              QStringLiteral("Внутренняя ошибка программы: vector::_M_range_check"));
}

TEST(ExceptionTexts, NoWhatOutsideTheOnePlace)
{
    const QString root = QStringLiteral(QV_SOURCE_DIR "/src");
    const QRegularExpression what(QStringLiteral("\\bwhat\\s*\\(\\s*\\)"));
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith(QStringLiteral("base/u_Errors.")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        int line = 0;
        for (const QByteArray &text : file.readAll().split('\n')) {
            ++line;
            const QString code = QString::fromUtf8(text).section(QStringLiteral("//"), 0, 0);
            EXPECT_FALSE(what.match(code).hasMatch())
                << relative.toStdString() << ":" << line << ": an exception's text read past ExceptionText";
        }
    }
    EXPECT_GT(files, 100);
}
