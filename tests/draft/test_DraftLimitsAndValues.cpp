// A survey's JSON nested exactly as deep as it may be is read, one level deeper is refused in
// words; and a layer's restriction values below one and of nought as the layer editor shows them.
#include "DraftTestUtils.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "draft/u_DraftJson.h"
#include "draft/u_DraftLayers.h"
#include "draft/u_DraftModel.h"

namespace {

// A survey holding one known value beside arrays nested so that the file has ALevels levels in
// all: the file, its "data" and ALevels - 2 arrays.
QByteArray NestedSurvey(int ALevels)
{
    return "{\"data\": {\"Attic\": true, \"other\": " + QByteArray(ALevels - 2, '[') +
           QByteArray(ALevels - 2, ']') + "}}";
}

class DraftDepth : public TDraftFolderTest {};

} // namespace

TEST_F(DraftDepth, NestingIsReadUpToTheLimitAndRefusedOneLevelPast)
{
    constexpr int limit = int(TDraftJson::MaxDepth);
    ASSERT_EQ(limit, 256);
    TDraftJson json;
    EXPECT_TRUE(json.Parse(QString::fromLatin1(NestedSurvey(limit))));
    EXPECT_EQ(json.Refusal().toStdString(), "");
    const TDraftJsonValue *data = TDraftJson::FindObject(json.Root(), "data");
    ASSERT_NE(data, nullptr);
    const TDraftJsonValue *deepest = TDraftJson::FindArray(*data, "other");
    ASSERT_NE(deepest, nullptr);
    for (int level = 3; level < limit; ++level) {
        ASSERT_EQ(deepest->Size(), 1u) << level;
        deepest = &deepest->GetArray().front();
    }
    EXPECT_TRUE(deepest->IsArray());
    EXPECT_EQ(deepest->Size(), 0u);

    EXPECT_FALSE(json.Parse(QString::fromLatin1(NestedSurvey(limit + 1))));
    EXPECT_EQ(json.Refusal().toStdString(), "значения вложены глубже допустимых 256 уровней");

    // The same through the survey reader: the file at the limit reads, the one past it is refused
    // naming the file.
    const QString archive = Path(QStringLiteral("draft.zip"));
    TDraftModel model;
    WriteDraftJsonArchive(archive, NestedSurvey(limit));
    EXPECT_TRUE(model.LoadFromFile(archive));
    EXPECT_TRUE(model.Attic);
    WriteDraftJsonArchive(archive, NestedSurvey(limit + 1));
    try {
        model.LoadFromFile(archive);
        ADD_FAILURE() << "read one level past the limit";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message().toStdString(), "Файл project.json чертежа обследования не прочитан: значения "
                                             "вложены глубже допустимых 256 уровней.");
    }
}

// The pattern "#.#" forces no digit: a width of 0,8 m is shown without its nought, a width of
// nought as nothing; one decimal at most, rounded.
TEST(TDraftParamLayer, NumbersBelowOneAndNoughtAreShownWithoutForcedDigits)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    TDraftParamLayerDoor door;
    const struct {
        double Value;
        const char *Expected;
    } cases[] = {{0.8, ",8"}, {0, ""}, {0.04, ""}, {0.96, "1"}, {12.34, "12,3"}, {3, "3"}};
    for (const auto &c : cases)
        EXPECT_EQ(door.DispParamValue(QStringLiteral("WIDTH"), c.Value).toStdString(), c.Expected) << c.Value;
}
