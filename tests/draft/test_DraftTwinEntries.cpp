// A survey draft archive holding two entries that unpack to one path is refused naming them: one
// of them would be read and the other kept, and the model already loaded stays.
#include "DraftTestUtils.h"

#include "base/u_Errors.h"
#include "common/ZipByHand.h"
#include "common/ZipTwins.h"
#include "draft/u_DraftModel.h"

#include <QDir>

// Loads a good archive, then tries one in which two entries lead to the same "project.json", and
// checks the exact error text and that the model keeps its old values. The first test repeats a
// name exactly; the second uses different spellings of one path. The twin entries carry different
// content, so a partial load would show in the ID or the name.
TEST_F(TDraftFolderTest, ADraftArchiveWithTwoEntriesOfOneNameIsRefused)
{
    TDraftModel model;
    const QString good = Path(QStringLiteral("good.zip"));
    WriteDraftJsonArchive(good, R"({"id": "old", "data": {"name": "Старый"}})");
    ASSERT_TRUE(model.LoadFromFile(good));
    const QString twins = Path(QStringLiteral("twins.zip"));
    ASSERT_TRUE(
        WriteZipWithTwins(twins,
                          {{QStringLiteral("project.json"), R"({"id": "checked"})"},
                           {QStringLiteral("project.jsoX"), R"({"id": "kept", "data": {"name": "Другой"}})"}},
                          QStringLiteral("project.json"), QStringLiteral("project.jsoX")));
    try {
        model.LoadFromFile(twins);
        ADD_FAILURE() << "loaded";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка при открытии файла: %1\nВ архиве два элемента с именем "
                                              "«project.json».")
                                   .arg(QDir::toNativeSeparators(twins)));
    }
    EXPECT_EQ(model.ID, QStringLiteral("old"));
    EXPECT_EQ(model.Name, QStringLiteral("Старый"));
    // One folder is left, that of the good draft: the refused load leaves none behind.
    EXPECT_EQ(DraftFolders().size(), 1);
}

TEST_F(TDraftFolderTest, ADraftArchiveWithTwoEntriesOfOnePathIsRefused)
{
    TDraftModel model;
    const QString good = Path(QStringLiteral("good.zip"));
    WriteDraftJsonArchive(good, R"({"id": "old", "data": {"name": "Старый"}})");
    ASSERT_TRUE(model.LoadFromFile(good));
    // Both odd spellings unpack to "project.json" once the leading dot and the doubled slash are
    // dropped. The odd one comes second in one pair and first in the other, so the check must not
    // depend on the order of the entries.
    for (const auto &[first, second] :
         {std::pair{"project.json", "./project.json"}, std::pair{".//project.json", "project.json"}}) {
        SCOPED_TRACE(second);
        const QString twins = Path(QStringLiteral("twins.zip"));
        ASSERT_TRUE(WriteZipByHand(
            twins, {{QString::fromLatin1(first), R"({"id": "checked"})"},
                    {QString::fromLatin1(second), R"({"id": "kept", "data": {"name": "Другой"}})"}}));
        try {
            model.LoadFromFile(twins);
            ADD_FAILURE() << "loaded";
        } catch (const EQvError &e) {
            // The message gives the common path first and then both names as the archive spells
            // them, in archive order.
            EXPECT_EQ(e.message(),
                      QStringLiteral("Ошибка при открытии файла: %1\nВ архиве два элемента с одним путём "
                                     "«project.json»: «%2» и «%3».")
                          .arg(QDir::toNativeSeparators(twins), QString::fromLatin1(first),
                               QString::fromLatin1(second)));
        }
        // The model is shared by both rounds, so the second round starts from what the first
        // refusal left.
        EXPECT_EQ(model.ID, QStringLiteral("old"));
        EXPECT_EQ(model.Name, QStringLiteral("Старый"));
        EXPECT_EQ(DraftFolders().size(), 1);
    }
}
