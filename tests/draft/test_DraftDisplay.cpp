// How a draft layer words its restriction values and what the layer editor's cells show, the
// checks behind them, clearing restrictions, a transmitter's parameter list, the painter's
// rectangle scaling and the named project facts.
#include "draft/u_DraftDictionary.h"
#include "draft/u_DraftLayers.h"
#include "draft/u_DraftModel.h"
#include "draft/ui/u_DraftLayerEditForm.h"
#include "draft/ui/u_DraftPainter.h"

#include "base/FloatUtils.h"

#include <QComboBox>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// A transmitter that accepts no target and transmits nothing, leaving only the handling of
// parameter names to test. The inherited constructors let the test create it with a null pointer.
class TNamesOnly : public TDraftItemTransmitter {
public:
    using TDraftItemTransmitter::TDraftItemTransmitter;

protected:
    bool DoTransmit(TDraftItem *, void *) override { return false; }
    bool AllowTarget(TDraftItem *, void *) const override { return false; }
};

} // namespace

TEST(TDraftParamLayer, DispParamValueWordsAValueAsTheEditorShowsIt)
{
    TDraftParamLayerDoor door;
    // The overload for text. DIRECTION has four names, so index 3 is the last one and 4 gives an
    // empty text. A number parameter returns the text as typed when it reads as a number, so "2,5"
    // keeps its comma; anything else gives an empty text.
    const struct {
        const char *Case;
        QString Code;
        QString Value;
        QString Expected;
    } texts[] = {
        {"a list index", QStringLiteral("DIRECTION"), QStringLiteral("3"), QStringLiteral("Вверх")},
        {"the code in any case", QStringLiteral("direction"), QStringLiteral("0"), QStringLiteral("Влево")},
        {"an index without a text", QStringLiteral("DIRECTION"), QStringLiteral("4"), QString()},
        {"no value", QStringLiteral("DIRECTION"), QString(), QString()},
        {"not an index", QStringLiteral("DIRECTION"), QStringLiteral("вверх"), QString()},
        {"a number", QStringLiteral("WIDTH"), QStringLiteral("2,5"), QStringLiteral("2,5")},
        {"not a number", QStringLiteral("WIDTH"), QStringLiteral("широко"), QString()},
        {"a code the layer lacks", QStringLiteral("COLOR"), QStringLiteral("1"), QString()},
    };
    for (const auto &c : texts)
        EXPECT_EQ(door.DispParamValue(c.Code, c.Value), c.Expected) << c.Case;

    // The overload for numbers. A list code needs a whole number: 2.5 is not cut down to index 2
    // but gives an empty text. The expected numbers go through FormatFloat, so they hold with
    // either decimal separator.
    const struct {
        const char *Case;
        QString Code;
        double Value;
        QString Expected;
    } numbers[] = {
        {"a list index", QStringLiteral("ISANTIFIRE"), 1, QStringLiteral("Да")},
        {"a fraction is no index", QStringLiteral("DIRECTION"), 2.5, QString()},
        {"an index without a text", QStringLiteral("DIRECTION"), 9, QString()},
        {"a number, one decimal", QStringLiteral("WIDTH"), 2.25, FormatFloat(QStringLiteral("#.#"), 2.25)},
        {"a whole number", QStringLiteral("HEIGHT"), 2, FormatFloat(QStringLiteral("#.#"), 2)},
        {"a code the layer lacks", QStringLiteral("COLOR"), 1, QString()},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(door.DispParamValue(c.Code, c.Value), c.Expected) << c.Case;
    // Checks the expectation itself, as the table above takes it from the same function: 2.25 must
    // come out as a digit, a separator and one more digit.
    EXPECT_EQ(FormatFloat(QStringLiteral("#.#"), 2.25).size(), 3) << "one decimal at most";

    // GetDictName takes the code in any case and answers with an empty text, not an error, for a
    // negative index or a code without a list.
    EXPECT_EQ(door.GetDictName(QStringLiteral("direction"), 1), QStringLiteral("Вправо"));
    EXPECT_EQ(door.GetDictName(QStringLiteral("DIRECTION"), -1), QString());
    EXPECT_EQ(door.GetDictName(QStringLiteral("WIDTH"), 0), QString()) << "no list";
    TDraftParamLayerMan man(itMan);
    EXPECT_EQ(man.GetDictName(QStringLiteral("STAFF"), 1), QStringLiteral("Сотрудники"));
}

TEST(TDraftParamList, AllowParamValueAndIsParamTypeAskTheCodesType)
{
    // One parameter of each type; COLOR, used in the last row below, is left out on purpose.
    TDraftParamList params;
    params.Add(QStringLiteral("COUNT"), ptInteger);
    params.Add(QStringLiteral("HEIGHT"), ptFloat);
    params.Add(QStringLiteral("NAMEINDEX"), ptDictionary);
    params.Add(QStringLiteral("COMMENT"), ptString);
    // Each row asks both overloads about one code. An empty text is allowed for COUNT, since it
    // stands for no value. HEIGHT takes a comma or a dot. NAMEINDEX takes whole numbers only, so 3
    // passes and 3.2 does not. COMMENT takes any text shown here but no number, and a code that
    // was not added refuses both.
    const struct {
        const char *Code;
        QString Text;
        double Number;
        bool TextAllowed, NumberAllowed;
    } cases[] = {
        {"COUNT", QStringLiteral("12"), 12, true, true},
        {"COUNT", QStringLiteral("1,5"), 1.5, false, false},
        {"COUNT", QString(), 0, true, true},
        {"HEIGHT", QStringLiteral("1,5"), 1.5, true, true},
        {"HEIGHT", QStringLiteral("1.5"), -3, true, true},
        {"HEIGHT", QStringLiteral("x"), 0, false, true},
        {"NAMEINDEX", QStringLiteral("3"), 3.2, true, false},
        {"COMMENT", QStringLiteral("что угодно"), 1, true, false},
        {"COLOR", QStringLiteral("1"), 1, false, false},
    };
    for (const auto &c : cases) {
        const QString code = QString::fromLatin1(c.Code);
        EXPECT_EQ(params.AllowParamValue(code, c.Text), c.TextAllowed)
            << c.Code << " " << c.Text.toStdString();
        EXPECT_EQ(params.AllowParamValue(code, c.Number), c.NumberAllowed) << c.Code << " " << c.Number;
    }
    EXPECT_TRUE(params.IsParamType(QStringLiteral("NAMEINDEX"), ptDictionary));
    // The type must be the very one: a dictionary parameter is not an integer one, though its
    // value is a whole-number index.
    EXPECT_FALSE(params.IsParamType(QStringLiteral("NAMEINDEX"), ptInteger));
    EXPECT_FALSE(params.IsParamType(QStringLiteral("COLOR"), ptString)) << "an unknown code has no type";
}

TEST(TDraftParamLayer, ClearParamValueRemovesTheCodesRestrictionsOrAll)
{
    TDraftParamLayerRoom room(itRoom);
    // AddParamValue returns the new restriction, so its value can be set in the same statement.
    // The same code may be added again: HEIGHT gets two restrictions here, with WIDTH between
    // them.
    room.AddParamValue(QStringLiteral("HEIGHT"))->SetValueNumLow(3);
    room.AddParamValue(QStringLiteral("WIDTH"));
    room.AddParamValue(QStringLiteral("HEIGHT"))->SetValueNumLow(4);
    // Takes out both HEIGHT restrictions at once, and in any case of letters, unlike
    // AddParamValue, which compares codes exactly.
    room.ClearParamValue(QStringLiteral("height"));
    ASSERT_EQ(room.ParamValues().Count(), 1);
    EXPECT_EQ(room.ParamValues().Items(0)->Code(), QStringLiteral("WIDTH"));
    room.ClearParamValue(QStringLiteral("DEPTH")); // none: nothing
    EXPECT_EQ(room.ParamValues().Count(), 1);
    // An empty code means every restriction, so a caller must not pass one when it has a single
    // code in mind.
    room.ClearParamValue(QString());
    EXPECT_EQ(room.ParamValues().Count(), 0);
}

TEST(TDraftParamValue, IsEmptyLowAndHighTellWhetherATextIsStored)
{
    TDraftParamValue height(QStringLiteral("HEIGHT"), ptFloat);
    EXPECT_TRUE(height.IsEmptyLow());
    EXPECT_TRUE(height.IsEmptyHigh());
    height.SetValueLow(QStringLiteral("2,5"));
    // A number is kept as its text, so 0 is stored as a text and differs from no value at all.
    height.SetValueNumHigh(0);
    EXPECT_FALSE(height.IsEmptyLow());
    EXPECT_FALSE(height.IsEmptyHigh()) << "zero is a value";
    // A refused text does not leave the earlier "2,5" in place; it empties the value. Code that
    // wants to keep the old value has to check the text first.
    height.SetValueLow(QStringLiteral("высоко"));
    EXPECT_TRUE(height.IsEmptyLow()) << "a refused text leaves none";
}

TEST(TDraftItemTransmitter, ParametersAreAddedRemovedAndClearedByUpperCaseName)
{
    TNamesOnly transmitter(nullptr);
    // Names go in with mixed case and are removed and asked for in other cases, so a comparison of
    // the text as typed would fail below.
    transmitter.AddParam(QStringLiteral("Height"));
    transmitter.AddParam(QStringLiteral("width"));
    transmitter.DelParam(QStringLiteral("height"));
    EXPECT_FALSE(transmitter.Transmitable(QStringLiteral("HEIGHT")));
    EXPECT_TRUE(transmitter.Transmitable(QStringLiteral("WIDTH")));
    transmitter.DelParam(QStringLiteral("depth")); // not there: nothing
    EXPECT_TRUE(transmitter.Transmitable(QStringLiteral("width")));
    // "all" is no ordinary name: with it in the list every name asked for is transmitable, even
    // "depth", which was never added.
    transmitter.AddParam(QStringLiteral("all"));
    EXPECT_TRUE(transmitter.Transmitable(QStringLiteral("depth")));
    transmitter.ClearParams();
    // Clearing takes away "all" together with the single names, so neither a listed nor an
    // unlisted name passes any more.
    EXPECT_FALSE(transmitter.Transmitable(QStringLiteral("width")));
    EXPECT_FALSE(transmitter.Transmitable(QStringLiteral("depth")));
}

TEST(TDraftModelCustomPainter, ScaleRectMovesTheCornerAndScalesTheSizeWithTheIconScale)
{
    TDraftModel model;
    TDraftModelCustomPainter painter(&model);
    painter.SetScale(2);
    painter.SetBasePoint({100, 50});
    EXPECT_EQ(painter.BasePoint(), QPointF(100, 50));
    // The corner is moved by the base point and multiplied by the scale: (110 - 100) * 2 = 20 and
    // (60 - 50) * 2 = 20. The size is multiplied by the scale and by ElScale too: 10 * 2 * 3 = 60
    // and 5 * 2 * 3 = 30. The second row, with ElScale 1, shows that ElScale leaves the corner
    // alone.
    const struct {
        QRectF Rect;
        double ElScale;
        QRectF Expected;
    } cases[] = {
        {QRectF(110, 60, 10, 5), 3, QRectF(20, 20, 60, 30)},
        {QRectF(110, 60, 10, 5), 1, QRectF(20, 20, 20, 10)},
        {QRectF(100, 50, 0, 0), 5, QRectF(0, 0, 0, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(painter.ScaleRect(c.Rect, c.ElScale), c.Expected) << c.ElScale;
    // QRect::right() is x + width - 1, so working from the corners of a whole-number rectangle
    // would give a size of 9 by 4. The width and height of 10 and 5 have to be used.
    EXPECT_EQ(painter.ScaleRect(QRect(110, 60, 10, 5), 3), QRectF(20, 20, 60, 30))
        << "a whole-number rectangle";
}

TEST(TDraftModel, TheNamedFactsAreTheFactsByNumber)
{
    TDraftModel model;
    // Named is a reference, so the row holds the model's own object and not a copy whose address
    // would differ.
    const struct {
        TDraftInfo &Named;
        int Fact;
    } cases[] = {
        {model.FunctionalType(), dfFunctionalType},
        {model.FireProtectionSystems(), dfFireProtectionSystems},
        {model.AutomaticSetFirefighting(), dfAutomaticSetFirefighting},
        {model.AutonomousSetFirefighting(), dfAutonomousSetFirefighting},
        {model.TypesFireDetectors(), dfTypesFireDetectors},
        {model.AlertAndEvacuationSystem(), dfAlertAndEvacuationSystem},
        {model.SmokeVentilationSystems(), dfSmokeVentilationSystems},
        {model.InternalFirePipe(), dfInternalFirePipe},
        {model.OutdoorFirePipe(), dfOutdoorFirePipe},
        {model.Heating(), dfHeating},
        {model.PowerSupply(), dfPowerSupply},
        {model.Ventilation(), dfVentilation},
        {model.PrimaryExtinguishingMedia(), dfPrimaryExtinguishingMedia},
        {model.FireSpacing(), dfFireSpacing},
    };
    // Addresses are compared, not contents: in a new model a wrong pairing could hold equal values
    // and go unnoticed.
    for (const auto &c : cases)
        EXPECT_EQ(&c.Named, &model.Fact(c.Fact)) << c.Fact;
}

TEST(DraftDictionaryClass, TheListsComeFromTheProgramsFiles)
{
    // The cast is made on a pointer, so another class gives nullptr and a failed check instead of
    // an exception.
    EXPECT_NE(dynamic_cast<TDraftDictionaryJSON *>(&DraftDictionaryClass()), nullptr);
}

TEST(TDraftLayerEditForm, TheValueCellsShowTheValuesAsTheLayerWordsThem)
{
    TDraftModel model;
    model.SetLayers(std::make_unique<TDraftParamLayerList>());
    // CreateLayer does not put the layer into the model's list. The test owns it until it is moved
    // into the form below.
    std::unique_ptr<TDraftLayer> layer = model.Layers()->CreateLayer(itDoor);
    auto *doors = dynamic_cast<TDraftParamLayer *>(layer.get());
    ASSERT_NE(doors, nullptr);
    // The order of adding is the order of the grid's rows: DIRECTION is row 0, WIDTH row 1 and
    // ISANTIFIRE row 2.
    TDraftParamValue *direction = doors->AddParamValue(QStringLiteral("DIRECTION"));
    direction->SetValueLow(QStringLiteral("3"));
    direction->SetValueHigh(QStringLiteral("7")); // an index the list has no text for
    TDraftParamValue *width = doors->AddParamValue(QStringLiteral("WIDTH"));
    width->SetValueNumLow(2.25);
    doors->AddParamValue(QStringLiteral("ISANTIFIRE"))->SetValueNumHigh(1);
    // After the move "layer" is null, but "direction" and "width" still point at the same
    // restrictions, now held through the form. They are valid only while the form keeps the layer,
    // and through them the test sees what the editor stores.
    TDraftLayerEditForm form(nullptr, &model, std::move(layer), false);
    QTableWidget *grid = form.Grid();
    const auto cell = [grid](int ARow, int AColumn) {
        const QTableWidgetItem *item = grid->item(ARow, AColumn);
        return item != nullptr ? item->text() : QStringLiteral("<none>");
    };
    // Column 2 is the low value and column 3 the high one. The stored 7 has no name in the list
    // and shows as empty, just like a value that was not set.
    const struct {
        int Row, Column;
        QString Text;
    } cells[] = {
        {0, 2, QStringLiteral("Вверх")},
        {0, 3, QString()},
        {1, 2, width->ValueLow()},
        {1, 3, QString()},
        {2, 2, QString()},
        {2, 3, QStringLiteral("Да")},
    };
    for (const auto &c : cells)
        EXPECT_EQ(cell(c.Row, c.Column), c.Text) << c.Row << "," << c.Column;
    // A number set as 2.25 is already cut to one decimal when stored, and the cell shows that
    // stored text.
    EXPECT_EQ(width->ValueLow(), FormatFloat(QStringLiteral("0.#"), 2.25));

    // Selecting a cell opens its editor: for a list "<пусто>" and the names; a choice is stored and
    // shown by its name.
    form.show();
    grid->setCurrentCell(0, 3);
    auto *pick = qobject_cast<QComboBox *>(grid->cellWidget(0, 3));
    ASSERT_NE(pick, nullptr);
    // Four directions and the "<пусто>" entry in front of them.
    ASSERT_EQ(pick->count(), 5);
    EXPECT_EQ(pick->itemText(0), QStringLiteral("<пусто>"));
    EXPECT_EQ(pick->currentIndex(), -1) << "index 7 has no entry";
    // "<пусто>" takes entry 0, so an entry's number is the list index plus one: entry 3 is stored
    // as index 2.
    pick->setCurrentIndex(3);   // "Вниз"
    grid->setCurrentCell(1, 0); // leaving the editor stores it
    EXPECT_EQ(direction->ValueNumHigh(), 2);
    EXPECT_EQ(cell(0, 3), QStringLiteral("Вниз"));

    // A number typed into a cell is stored; a text that is no number leaves the value.
    grid->item(1, 3)->setText(QStringLiteral("0,9"));
    EXPECT_DOUBLE_EQ(width->ValueNumHigh(), 0.9);
    EXPECT_EQ(cell(1, 3), QStringLiteral("0,9"));
    // The value alone would be emptied by a text it refuses, so the kept 0.9 shows that the form
    // does not simply hand the text on. The cell goes back to the stored text as well.
    grid->item(1, 3)->setText(QStringLiteral("узко"));
    EXPECT_DOUBLE_EQ(width->ValueNumHigh(), 0.9);
    EXPECT_EQ(cell(1, 3), QStringLiteral("0,9"));
}
