// A failure the program expects is an ordinary error over the window the user acted in, in the
// program's words; the "Системная ошибка" box, which asks the user to send it to the developer,
// is for faults of the program and for whatever reaches the event loop uncaught.
#include "base/u_Errors.h"
#include "base/ui/u_ErrorReport.h"
#include "common/RecordingPrompts.h"
#include "common/SystemErrorRecorder.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <new>

namespace {

// The system error shower of the test's main goes back at the end.
class TErrorReportTest : public testing::Test {
protected:
    TRecordingPrompts Prompts;
    TSystemErrorRecorder Recorder;
    QStringList &Faults = Recorder.Faults;
};

} // namespace

TEST_F(TErrorReportTest, AnExpectedFailureIsAnOrdinaryErrorOverTheWindowAndAFaultGoesToTheSystemErrorBox)
{
    QWidget window;
    const QString refused = QStringLiteral(
        "Не удалось сохранить проект в файл \"/папка/Склад.fmt\": нет прав на запись в папку /папка");
    const struct {
        const char *What;
        std::function<void()> Throw;
        QString Ordinary; // the ordinary error's text, empty when the fault box shows it
        QString Fault;
    } cases[] = {
        {"a refused save", [&] { throw EQvError(refused); }, refused, QString()},
        {"a full disk under an archive",
         [] {
             throw EQvFileError(QStringLiteral("Ошибка архива /a.docx: недостаточно места на диске"),
                                QStringLiteral("недостаточно места на диске"));
         },
         QStringLiteral("Ошибка архива /a.docx: недостаточно места на диске"), QString()},
        {"a broken invariant", [] { QV_ASSERT(false, "Ошибка передачи ID"); }, QString(),
         QStringLiteral("Ошибка передачи ID")},
        {"no memory", [] { throw std::bad_alloc(); }, QString(), QStringLiteral("памяти")},
        {"anything else", [] { throw 42; }, QString(), QStringLiteral("Неизвестная ошибка")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Prompts.Clear();
        Faults.clear();
        try {
            c.Throw();
        } catch (...) {
            ShowCurrentException(&window);
        }
        if (c.Ordinary.isEmpty()) {
            EXPECT_TRUE(Prompts.Prompts.empty()) << Prompts.Joined().toStdString();
            ASSERT_EQ(Faults.size(), 1);
            EXPECT_TRUE(Faults[0].contains(c.Fault)) << Faults[0].toStdString();
            continue;
        }
        EXPECT_TRUE(Faults.isEmpty()) << Faults.join(u'\n').toStdString();
        const auto shown = Prompts.OfKind(TRecordingPrompts::TPrompt::Message);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Text, c.Ordinary);
        EXPECT_EQ(shown[0].Caption, ErrorBoxCaption());
        EXPECT_EQ(shown[0].Icon, TPromptIcon::Critical);
        EXPECT_EQ(shown[0].Parent, &window);
    }
}

// What nothing caught on its way to the event loop is a fault, whatever it is.
TEST_F(TErrorReportTest, AnUnhandledExpectedFailureStillReachesTheSystemErrorBox)
{
    try {
        throw EQvError(QStringLiteral("Файл повреждён"));
    } catch (...) {
        ShowUnhandledException();
    }
    EXPECT_EQ(Faults, QStringList{QStringLiteral("Файл повреждён")});
    EXPECT_TRUE(Prompts.Prompts.empty());
}
