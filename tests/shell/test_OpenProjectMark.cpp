// The marks by which running copies of the program know which project files the others have open:
// another copy's mark is seen while that copy runs, also after it moved to another file, and not
// after it let go or was killed (its mark file then goes at the next look); a copy's own mark does
// not count; what is no mark stays.
#include "common/LockHolder.h"
#include "common/TestHelpers.h"
#include "shell/u_OpenProjectMark.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace open_project_mark_test {

QStringList Entries(const QString &AFolder)
{
    return QDir(AFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

TEST(OpenProjectMark, AnotherRunningCopysFileIsSeenUntilItLetsGoOrIsKilled)
{
    QTemporaryDir marks, files;
    ASSERT_TRUE(marks.isValid() && files.isValid());
    const QString a = files.filePath(QStringLiteral("Склад.fmt"));
    const QString b = files.filePath(QStringLiteral("Цех.fmt"));
    // What is no mark of a running copy stays whatever its name.
    WriteTestFile(marks.filePath(QStringLiteral("open_заметки.lock")), "the user's");
    ASSERT_TRUE(
        QDir().mkdir(marks.filePath(QStringLiteral("open_%1_0.lock").arg(QString(40, QLatin1Char('0'))))));

    TOpenProjectMark own(marks.path());
    EXPECT_FALSE(own.Hold(a)) << "nobody else has it";
    EXPECT_EQ(own.File(), a);
    EXPECT_FALSE(own.HeldByOther(a)) << "its own mark counts for nothing";
    {
        TOpenProjectMark second(marks.path());
        EXPECT_TRUE(second.Hold(a));
        EXPECT_TRUE(own.HeldByOther(a));
        EXPECT_FALSE(own.HeldByOther(b));
        // Moved to another file, it has the first no more.
        EXPECT_FALSE(second.Hold(b));
        EXPECT_FALSE(own.HeldByOther(a));
        EXPECT_TRUE(own.HeldByOther(b));
        EXPECT_TRUE(own.Hold(b)) << "the other has it";
        own.Hold(a);
    }
    EXPECT_FALSE(own.HeldByOther(b)) << "let go when it ended";

    // A copy in a process of its own, killed as a power cut stops it: its mark file stays behind,
    // held by nobody, and goes at the next look.
    TForkedHolder copy([&] { return !(new TOpenProjectMark(marks.path()))->Hold(b); });
    ASSERT_TRUE(copy.Locked());
    EXPECT_TRUE(own.HeldByOther(b));
    const int withCopy = int(Entries(marks.path()).size());
    copy.Kill();
    EXPECT_EQ(Entries(marks.path()).size(), withCopy) << "a killed copy removes nothing";
    EXPECT_FALSE(own.HeldByOther(b));
    EXPECT_EQ(Entries(marks.path()).size(), withCopy - 1);

    own.Release();
    EXPECT_EQ(own.File(), QString());
    EXPECT_EQ(Entries(marks.path()),
              (QStringList{QStringLiteral("open_%1_0.lock").arg(QString(40, QLatin1Char('0'))),
                           QStringLiteral("open_заметки.lock")}));
    EXPECT_EQ(ReadTestFile(marks.filePath(QStringLiteral("open_заметки.lock"))), QByteArray("the user's"));
    // No file, no mark.
    EXPECT_FALSE(own.Hold(QString()));
    EXPECT_FALSE(own.HeldByOther(QString()));
}

// Three copies with one file: each sees the others, and the last one left sees none.
TEST(OpenProjectMark, EveryCopyWithTheFileSeesTheOthers)
{
    QTemporaryDir marks;
    const QString file = QStringLiteral("/проекты/Общий.fmt");
    TOpenProjectMark first(marks.path()), second(marks.path()), third(marks.path());
    EXPECT_FALSE(first.Hold(file));
    EXPECT_TRUE(second.Hold(file));
    EXPECT_TRUE(third.Hold(file));
    EXPECT_TRUE(first.HeldByOther(file));
    second.Release();
    EXPECT_TRUE(first.HeldByOther(file));
    EXPECT_TRUE(third.HeldByOther(file));
    third.Release();
    EXPECT_FALSE(first.HeldByOther(file));
    EXPECT_TRUE(second.HeldByOther(file)) << "the first has it";
}

} // namespace open_project_mark_test
