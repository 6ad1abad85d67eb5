// An attachment whose file cannot be read (gone, a pipe, a device) stops the summary report with
// the file named and the reason, rather than being left out unseen (the user gets the document as
// far as it got, as after any failure).
#include "test_GeneralReportBuilderFixture.h"

#include "project/u_AttachList.h"

#include <QFile>

#include <sys/stat.h>

// Each round attaches a good document, spoils the stored file just before the build, and compares
// the text that comes with a negative progress value.
TEST_F(TReportBuilderTest, AnAttachmentThatCannotBeReadStopsTheReportNamingIt)
{
    Template(QStringLiteral("AttachTemplate.docx"),
             GrbDocx::Paras({QStringLiteral("Приложение: {Var_AttachFullName}"),
                             QStringLiteral("{Var_AttachContent}"), QStringLiteral("{Var_AttachTemplate}")}));
    Template(Builder->GetTemplateName(),
             GrbDocx::Paras(
                 {QStringLiteral("До"), QStringLiteral("{Var_AttachList01}"), QStringLiteral("После")}));
    Builder->Body = [](TTestReportBuilder &B) {
        B.InsertAttachList(QStringLiteral("{Var_AttachList01}"), attApp1);
    };
    const struct {
        const char *Name;
        std::function<void(const QString &)> Spoil;
        QString Reason;
    } cases[] = {
        {"gone", [](const QString &AFile) { QFile::remove(AFile); }, QStringLiteral("файл не найден")},
        {"a pipe",
         [](const QString &AFile) {
             // The name must be free first, since mkfifo fails on an existing path. Opening a pipe
             // for reading normally blocks until a writer appears, so a build that simply opened
             // it would hang here.
             QFile::remove(AFile);
             ASSERT_EQ(::mkfifo(QFile::encodeName(AFile).constData(), 0600), 0);
         },
         QStringLiteral("это именованный канал (FIFO), а не файл")},
        {"a device",
         [](const QString &AFile) {
             QFile::remove(AFile);
             // On Unix this is a symbolic link; reading /dev/zero never reaches an end.
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), AFile));
         },
         QStringLiteral("это устройство, а не файл")},
    };
    for (const auto &c : cases) {
        // Drops the item spoiled in the previous round, so the failure can come only from this
        // one.
        Project->AttachList()->Clear();
        const QString source = Dir.filePath(QStringLiteral("Справка.docx"));
        GrbDocx::Write(source, GrbDocx::Paras({QStringLiteral("Содержимое")}));
        TAttachItem *item = Project->AttachList()->AddFromFile(source);
        ASSERT_NE(item, nullptr);
        // The same type that Body passes to InsertAttachList.
        item->SetAttachType(attApp1);
        item->SetFullName(QStringLiteral("Справка"));
        const QString attached = Project->AttachList()->GetFileName(item);
        c.Spoil(attached);
        QString failure;
        // Set anew each round because it captures that round's failure by reference; if no
        // negative progress arrives, failure stays empty and the comparison fails.
        Builder->OnProgress = [&](TGeneralReportBuilder *, int AProgress, const QString &AText) {
            if (AProgress < 0)
                failure = AText;
        };
        Builder->Generate();
        EXPECT_EQ(failure, QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(attached, c.Reason))
            << c.Name;
    }
}
