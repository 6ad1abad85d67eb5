/*
 * Holds a scenario's industrial inputs as item indices and typed texts between Load and Save. Load
 * fills them from the scenario's TPromZdanie, and the setters accept a text only if it reads as a
 * number. Save checks the texts again, writes them back, derives the fire frequency and the four
 * reliabilities from the chosen items and ends with the calculation. Zdanie() asserts that a
 * scenario is set, so Load has to come before whatever goes through it.
 */
#include "risk/ui/frPromRisks.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/ui/NumberField.h"
#include "risk/CalcPromRisks.h"
#include "risk/uScenario.h"
#include "risk/ui/fEffectCalc.h"
#include "risk/ui/fSelectExit.h"
#include "risk/ui/frRoomScenarioParams.h"

#include <limits>

// The position in this list is the key: FireFreqAreas and the saved lines are matched to it by
// index, not by name. Reordering or inserting a type would give saved areas to the wrong types.
const QStringList kFireFreqBuildingTypes = {
    QStringLiteral("Электростанции"),
    QStringLiteral("Склады химической продукции"),
    QStringLiteral("Склады многономенклатурной продукции"),
    QStringLiteral("Инструментально-механические цеха"),
    QStringLiteral("Цеха по обработке синтетического каучука и искусственных волокон"),
    QStringLiteral("Литейные и плавильные цеха"),
    QStringLiteral("Цеха по переработке мясных и рыбных продуктов"),
    QStringLiteral("Цеха горячей прокатки металлов"),
    QStringLiteral("Текстильные производства"),
    QStringLiteral("Административные помещения производственных объектов"),
    QStringLiteral("Информация отсутствует")};

namespace {

constexpr long double kTableValue = -2; // marks "the device table" in the reliability table

// Rows: item; columns: APS, SOUE, AUPT, SPDZ. NaN: no such item.
constexpr long double kNoItem = -3;
// Besides the two markers, -1 is an ordinary result that is handed on to the caller. The markers
// are small whole numbers, which long double holds exactly, so comparing them with == is reliable.
const long double kScenarioReliability[7][4] = {{0.6L, 0.8L, 0.8L, 0.9L},
                                                {0.8L, 0.8L, 0.9L, 0.8L},
                                                {0.8L, 0, 0.9L, 0.8L},
                                                {0, -1, 0.9L, 0},
                                                {-1, kTableValue, 0, -1},
                                                {kTableValue, kNoItem, -1, kTableValue},
                                                {kNoItem, kNoItem, kTableValue, kNoItem}};

// Bounds wide enough for any finite double: the helpers below ask whether a text is a number, not
// whether it lies in a range.
constexpr double AnyNumber = std::numeric_limits<double>::max();

// AText trimmed when it is a number, else AOther.
QString NumberOr(const QString &AText, const QString &AOther)
{
    double v = 0;
    return ReadNumberField(AText, -AnyNumber, AnyNumber, v) ? AText.trimmed() : AOther;
}

QString CheckedNumberText(const QString &AText, const QString &AField)
{
    double v = 0;
    if (!ReadNumberField(AText, -AnyNumber, AnyNumber, v))
        throw EQvError(QStringLiteral("«%1»: значение «%2» не является числом.").arg(AField, AText));
    return AText.trimmed();
}

// The number of a text CheckedNumberText lets through.
double CheckedNumber(const QString &AText, const QString &AField)
{
    double v = 0;
    // The result of this read needs no check, as CheckedNumberText has already thrown for a text
    // that is not a number.
    ReadNumberField(CheckedNumberText(AText, AField), -AnyNumber, AnyNumber, v);
    return v;
}

} // namespace

long double ScenarioReliability(int ASystem, int AItem, long double ACurrent, long double ATable)
{
    // Also catches -1, the index of a choice with nothing selected, before it can index the table.
    if (ASystem < 0 || ASystem > 3 || AItem < 0 || AItem > 6)
        return ACurrent;
    // The item picks the row and the system the column: system 0 with item 1 gives 0.8, system 2
    // with item 6 gives ATable, and system 1 with item 5 has no entry and gives ACurrent.
    const long double value = kScenarioReliability[AItem][ASystem];
    if (value == kNoItem)
        return ACurrent;
    return value == kTableValue ? ATable : value;
}

TPromRisksFrame::TPromRisksFrame() : FRoomFrame(std::make_unique<TfrRoomScenarioParamsFrame>())
{
    // One area per building type, so that an index valid in one list is valid in the other.
    for (int i = 0; i < kFireFreqBuildingTypes.size(); ++i)
        FireFreqAreas << QStringLiteral("0");
    // The header row and one blank row of the same six columns.
    StringGrid1 = {GridHeaders(), QStringList(6, QString())};
    FRoomFrame->hide();
}

// Defined here because unique_ptr needs the complete type to delete the room frame, and the header
// only declares it.
TPromRisksFrame::~TPromRisksFrame() = default;

QStringList TPromRisksFrame::GridHeaders()
{
    return {QStringLiteral("Расчетная точка"),
            QStringLiteral("Вероятность выхода через аварийные или иные выходы"),
            QStringLiteral("Расчетное время эвакуации, мин."),
            QStringLiteral("Время блокирования путей эвакуации, мин."),
            QStringLiteral("Время начала эвакуации, мин."),
            QStringLiteral("Помещение с очагом пожара")};
}

TPromZdanie &TPromRisksFrame::Zdanie() const
{
    QV_ASSERT(FScenario != nullptr, "frPromRisks: no scenario");
    return FScenario->PromZdanie();
}

void TPromRisksFrame::Changed()
{
    // Filling the fields during Load must not mark the scenario changed, and before Load there is
    // none to mark.
    if (FScenario && !FIsLoading)
        FScenario->Change();
}

void TPromRisksFrame::Load(TScenario *AScenario)
{
    FIsLoading = true;
    FScenario = AScenario;
    FRoomFrame->Load(AScenario);
    // Needs FScenario, so it comes after the assignment above.
    const TPromZdanie &z = Zdanie();
    rgFireFrequency = z.rgFireFrequency;
    rgObjectType = z.rgObjectType;
    rgAupt = z.rgAupt();
    rgPdz = z.rgPdz();
    rgSoue = z.rgSoue();
    rgAps = z.rgAps();
    rgRoomType = z.rgRoomType;
    // Save writes back the number read from this text, not the one stored before, so the format
    // sets the precision that survives.
    FPdv = FormatFloat(QStringLiteral("0.########"), double(z.FPdv));
    // The field holds the area only after the by-area method; after the table method it holds
    // the ";"-joined areas of the building types, which the area edit must not take for its own.
    FFireFreqArea = NumberOr(z.FFireFreqArea, QStringLiteral("1"));
    // The value at the same position of the saved lines, "0" beyond their end or where the file
    // holds no number.
    for (int i = 0; i < FireFreqAreas.size(); ++i) {
        // value() gives an empty string past the end, so a shorter saved list is harmless here. A
        // line "X=12" yields "12"; one without "=" yields "0".
        const QString line = z.ValueListEditor.value(i);
        const int eq = line.indexOf(QLatin1Char('='));
        FireFreqAreas[i] = NumberOr(eq < 0 ? QString() : line.mid(eq + 1), QStringLiteral("0"));
    }
    FIsLoading = false;
}

void TPromRisksFrame::SetFireFreqAreaText(const QString &AText)
{
    // The check throws before the assignment, so a bad text leaves both the field and the
    // scenario's changed state alone.
    FFireFreqArea = CheckedNumberText(AText, QStringLiteral("Площадь здания(помещения), кв. м."));
    Changed();
}

void TPromRisksFrame::SetPdvText(const QString &AText)
{
    FPdv =
        CheckedNumberText(AText, QStringLiteral("Вероятность выхода из здания людей через аварийные или иные "
                                                "выходы"));
    Changed();
}

void TPromRisksFrame::SetFireFreqArea(int ABuildingType, const QString &AText)
{
    QV_ASSERT(ABuildingType >= 0 && ABuildingType < FireFreqAreas.size(),
              "frPromRisks: building type out of range");
    FireFreqAreas[ABuildingType] = CheckedNumberText(AText, kFireFreqBuildingTypes[ABuildingType]);
    Changed();
}

bool TPromRisksFrame::SelectPdv(QWidget *AParent)
{
    double value = 0;
    TPdv index = pdvAvalaible;
    if (!TEvacForm::SelectValue(AParent, value, index))
        return false;
    // Written straight to the scenario because the kind of probability has no field here and Save
    // does not touch it. The text below must follow, or Save would put the former probability
    // back.
    Zdanie().FPdv = value;
    Zdanie().FPdvIndex = index;
    FPdv = FormatFloat(QStringLiteral("0.########"), value);
    Changed();
    return true;
}

bool TPromRisksFrame::EditSystem(QWidget *AParent, int ASystem)
{
    TPromZdanie &z = Zdanie();
    // Each case hands over the table, row count and series flag that Save later uses for the same
    // system's reliability.
    switch (ASystem) {
    case sysAps:
        return EditSystemTable(AParent, z.ArAPSTable, z.ArAPSStrCount, z.APSSerial, true);
    case sysSoue:
        return EditSystemTable(AParent, z.ArSOUETable, z.ArSOUEStrCount, z.SOUESerial, true);
    case sysAupt:
        return EditSystemTable(AParent, z.ArAUPTTable, z.ArAUPTStrCount, z.AUPTSerial, true);
    case sysPdz:
        return EditSystemTable(AParent, z.ArSPDZTable, z.ArSPDZStrCount, z.SPDZSerial, true);
    default:
        return false;
    }
}

void TPromRisksFrame::Save()
{
    TPromZdanie &z = Zdanie();
    // Comes first so that an exit probability still being typed reaches the scenario before the
    // calculation.
    FRoomFrame->Save();
    // Everything typed is checked before anything is written.
    const double pdv = CheckedNumber(FPdv, QStringLiteral("Вероятность выхода"));
    // The area counts only for the method that uses it.
    const double area = rgFireFrequency == 1 ? CheckedNumber(FFireFreqArea, QStringLiteral("Площадь")) : 0;
    // The returned texts are dropped; the loop is there to throw before the scenario's inputs are
    // touched.
    for (int i = 0; i < FireFreqAreas.size(); ++i)
        CheckedNumberText(FireFreqAreas[i], kFireFreqBuildingTypes[i]);

    // A choice outside the range, such as -1 for none, keeps the stored method, and the switch
    // below then keeps the stored frequency.
    if (rgFireFrequency >= ffFromManual_0 && rgFireFrequency <= ffIndustrialAndWarehouse_2)
        z.rgFireFrequency = TFireFrequency(rgFireFrequency);
    z.rgObjectType = rgObjectType;
    z.rgRoomType = rgRoomType;
    z.SetrgAupt(rgAupt);
    z.SetrgPdz(rgPdz);
    z.SetrgSoue(rgSoue);
    z.SetrgAps(rgAps);
    z.FPdv = pdv;
    // Writes the "name=area" lines that Load takes apart, in the order of the building types.
    z.ValueListEditor.clear();
    for (int i = 0; i < FireFreqAreas.size(); ++i)
        z.ValueListEditor << kFireFreqBuildingTypes[i] + QLatin1Char('=') + FireFreqAreas[i];
    switch (rgFireFrequency) {
    case 0: {
        QString areas;
        for (const QString &a : FireFreqAreas)
            areas += a + QLatin1Char(';');
        // The cut affects just this joined text; ValueListEditor above holds the areas in full.
        z.FFireFreqArea = areas.left(255);
        z.FFreq = z.GetFreqMetod(int(FireFreqAreas.size()));
        break;
    }
    case 1:
        z.FFireFreqArea = FFireFreqArea.left(255);
        z.FireFreqArea = area;
        z.FFreq = z.GetFreqByArea();
        break;
    case 2:
        z.FFreq = z.GetFreqPosob();
        break;
    default:
        break;
    }
    // Passing the stored value as ACurrent keeps it when the item has no entry for the system. The
    // device product is worked out either way but counts only for the table item: with rgAps 5 it
    // becomes FRaps, with rgAps 1 FRaps is 0.8.
    z.FRaps =
        ScenarioReliability(sysAps, rgAps, z.FRaps,
                            SeriesParallelReliability(z.ArAPSTable, z.ArAPSStrCount, z.APSSerial ? 1 : 0));
    z.FRsoue =
        ScenarioReliability(sysSoue, rgSoue, z.FRsoue,
                            SeriesParallelReliability(z.ArSOUETable, z.ArSOUEStrCount, z.SOUESerial ? 1 : 0));
    z.FRaupt =
        ScenarioReliability(sysAupt, rgAupt, z.FRaupt,
                            SeriesParallelReliability(z.ArAUPTTable, z.ArAUPTStrCount, z.AUPTSerial ? 1 : 0));
    z.FRpdz =
        ScenarioReliability(sysPdz, rgPdz, z.FRpdz,
                            SeriesParallelReliability(z.ArSPDZTable, z.ArSPDZStrCount, z.SPDZSerial ? 1 : 0));
    // A list that is already set is kept; otherwise the scenario's own points are used, without
    // taking ownership.
    if (z.CalcPointList == nullptr)
        z.CalcPointList = &FScenario->CalcPointList();
    // Runs last, when the inputs, the frequency and the reliabilities are all in place.
    z.Calc();
}
