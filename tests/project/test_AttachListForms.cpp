// The attachment windows: the type filter, the incompatibility messages, moves and deletion
// confirmed by the user.
#include "common/RecordingPrompts.h"
#include "project/ui/u_AttachListForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Fixture for both attachment windows. Each test gets its own temporary folder, an attachment list
// kept in the Attachments subfolder, and a recorder that answers prompts in place of the user.
// Plain messages end up in Messages and questions in Questions, so a test can compare the exact
// texts in the order they came.
class TAttachFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        List = std::make_unique<TAttachList>(Dir.filePath(QStringLiteral("Attachments")));
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Messages << APrompt.Text;
        };
        // A question must offer exactly OK and Cancel. The reply is taken from Answer when the
        // question is asked, so a test can change its mind between two calls.
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &APrompt) {
            Questions << APrompt.Text;
            EXPECT_EQ(APrompt.Buttons, pbOk | pbCancel);
            return Answer ? pbOk : pbCancel;
        };
    }

    // Creates a one-byte file in src, outside the list's own folder, and returns its path. The
    // byte is no real PDF or picture, so the types the tests expect can come only from the file
    // name.
    QString Source(const QString &AName)
    {
        const QString name = Dir.filePath(QStringLiteral("src/") + AName);
        QDir().mkpath(Dir.filePath(QStringLiteral("src")));
        QFile file(name);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return name;
    }

    // Declared before List, so it is destroyed after it: the folder outlives the list that works
    // in it.
    QTemporaryDir Dir;
    std::unique_ptr<TAttachList> List;
    TRecordingPrompts Prompts;
    QStringList Messages;
    QStringList Questions;
    bool Answer = true;
};

} // namespace

TEST_F(TAttachFormsTest, AddingUnderAnAppendixFilterTypesOnlyEmbeddableFiles)
{
    TAttachListForm form(nullptr, List.get());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Вложения к проекту"));
    EXPECT_FALSE(form.Grid()->isEnabled()); // nothing to show
    EXPECT_FALSE(form.CopyAction()->isEnabled());
    // The filter is set before the files are added because it decides which type they are given.
    form.FilterBox()->setCurrentIndex(form.FilterBox()->findText(QStringLiteral("Приложение 1")));
    // b.png and c.xlsx take the type of the filter. a.pdf may not be an appendix, so it is still
    // added, but as attNone and with one message.
    form.AddFiles(
        {Source(QStringLiteral("a.pdf")), Source(QStringLiteral("b.png")), Source(QStringLiteral("c.xlsx"))});
    ASSERT_EQ(List->Count(), 3);
    EXPECT_EQ(List->Item(0)->AttachType(), attNone);
    EXPECT_EQ(List->Item(1)->AttachType(), attApp1);
    EXPECT_EQ(List->Item(2)->AttachType(), attApp1);
    EXPECT_EQ(Messages, QStringList{QStringLiteral(
                            "Тип файла \"a.pdf\" не совместим с типом вложения \"Приложение 1\". "
                            "Установлен тип вложения \"Прочее\"")});
    // The filtered view shows the two appendices, the last added selected.
    ASSERT_EQ(form.Shown().size(), 2u);
    EXPECT_EQ(form.Selected(), List->Item(2));
    EXPECT_EQ(form.Grid()->item(0, 1)->text(), QStringLiteral("Приложение 1"));
    EXPECT_EQ(form.Grid()->item(0, 2)->text(), QStringLiteral("PNG"));

    // The first entry of the filter shows all three attachments, and the selection goes to the
    // first row, a.pdf.
    form.FilterBox()->setCurrentIndex(0);
    ASSERT_EQ(form.Shown().size(), 3u);
    EXPECT_EQ(form.Selected(), List->Item(0));
    EXPECT_FALSE(form.UpAction()->isEnabled()); // the first row cannot move up
    EXPECT_TRUE(form.DownAction()->isEnabled());
    // Clears the change mark left by adding the files, so the IsChanged() check below depends on
    // the move alone.
    List->Saved();
    // Moves a.pdf from index 0 to 1, which brings b.png up to 0.
    form.MoveSelected(1);
    EXPECT_EQ(List->Item(0)->FileName(), QStringLiteral("b.png"));
    EXPECT_EQ(List->Item(1)->FileName(), QStringLiteral("a.pdf"));
    EXPECT_EQ(form.Selected(), List->Item(1)); // the moved content stays selected
    EXPECT_TRUE(List->IsChanged());

    // With Cancel the question is asked but the list keeps its three items. The question names the
    // attachment "a", without the extension.
    Answer = false;
    form.DeleteSelected();
    EXPECT_EQ(Questions, QStringList{QStringLiteral("Удалить вложение \"a\"?")});
    EXPECT_EQ(List->Count(), 3);
    Answer = true;
    form.DeleteSelected();
    EXPECT_EQ(List->Count(), 2);
    // After the deletion two items are left, at 0 and 1, so the copy is appended at index 2 and
    // becomes the selected one.
    form.CopySelected();
    EXPECT_EQ(List->Count(), 3);
    EXPECT_EQ(form.Selected(), List->Item(2));
}

TEST_F(TAttachFormsTest, TheItemWindowRefusesAnEmptyNameAndAnAppendixTypeForOtherFiles)
{
    TAttachItem *pdf = List->AddFromFile(Source(QStringLiteral("a.pdf")));
    TAttachItem *doc = List->AddFromFile(Source(QStringLiteral("b.docx")));
    List->Saved();
    {
        TAttachItemForm form(nullptr, List.get(), pdf);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Параметры вложения: a.pdf"));
        // A name made only of spaces counts as empty.
        form.NameEdit()->setText(QStringLiteral("  "));
        EXPECT_FALSE(form.TrySave());
        EXPECT_EQ(Messages.value(0), QStringLiteral("Укажите имя"));
        form.NameEdit()->setText(QStringLiteral("Отчёт"));
        // Index 2 of the type box is "Приложение 2" and index 0 is "Прочее".
        form.TypeBox()->setCurrentIndex(2);
        EXPECT_FALSE(form.TrySave());
        EXPECT_EQ(Messages.value(1),
                  QStringLiteral("Тип файла \"PDF\" не совместим с типом вложения \"Приложение 2\". "
                                 "Для данного типа файла допустим только тип вложения \"Прочее\""));
        // A refused save writes nothing: the name typed was acceptable, yet the item keeps "a"
        // because the type was not.
        EXPECT_EQ(pdf->Name(), QStringLiteral("a"));
        // The window still holds the typed name, so correcting the type is enough for the next
        // save to store it.
        form.TypeBox()->setCurrentIndex(0);
        EXPECT_TRUE(form.TrySave());
        EXPECT_EQ(pdf->Name(), QStringLiteral("Отчёт"));
    }
    TAttachItemForm form(nullptr, List.get(), doc);
    form.FullNameEdit()->setText(QStringLiteral("Пояснительная записка"));
    // The same type that was refused for the PDF is accepted for a .docx.
    form.TypeBox()->setCurrentIndex(2);
    EXPECT_TRUE(form.TrySave());
    EXPECT_EQ(doc->AttachType(), attApp2);
    EXPECT_EQ(doc->FullName(), QStringLiteral("Пояснительная записка"));
    EXPECT_TRUE(List->IsChanged());
}

// A file chosen and not added is never dropped without a word: the list window names it with the
// reason, as the readers do, and adds the others. A pipe is refused at once, not waited on.
TEST_F(TAttachFormsTest, AFileThatCannotBeAddedIsNamedWithItsReason)
{
    const QString fifo = Dir.filePath(QStringLiteral("src/канал"));
    QDir().mkpath(Dir.filePath(QStringLiteral("src")));
    // Nothing opens the writing end of this pipe, so an ordinary blocking open for reading would
    // wait forever and hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = Dir.filePath(QStringLiteral("src/папка"));
    QDir().mkpath(folder);
    const QString missing = Dir.filePath(QStringLiteral("src/нет.pdf"));
    const struct {
        QString File;
        QString Reason;
    } cases[] = {
        {fifo, QStringLiteral("это именованный канал (FIFO), а не файл")},
        {folder, QStringLiteral("это папка, а не файл")},
        {missing, QStringLiteral("файл не найден")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        QString reason;
        EXPECT_EQ(List->AddFromFile(c.File, &reason), nullptr);
        EXPECT_EQ(reason, c.Reason);
    }

    TAttachListForm form(nullptr, List.get());
    // Forgets earlier prompts, so the count below covers AddFiles() alone.
    Prompts.Clear();
    // The pipe comes first, so the picture is added only if the window goes on after a refusal.
    form.AddFiles({fifo, Source(QStringLiteral("план.png"))});
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->Item(0)->FileName(), QStringLiteral("план.png"));
    const auto shown = Prompts.OfKind(TRecordingPrompts::TPrompt::Message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text,
              QStringLiteral("Файл \"%1\" не добавлен: это именованный канал (FIFO), а не файл.")
                  .arg(QDir::toNativeSeparators(fifo)));
    EXPECT_EQ(shown[0].Parent, &form);
    // The accepted file is in the list's folder as soon as it is added, with no save in between.
    EXPECT_EQ(QDir(Dir.filePath(QStringLiteral("Attachments"))).entryList(QDir::Files),
              QStringList{QStringLiteral("план.png")});
}
