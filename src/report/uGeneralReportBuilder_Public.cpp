// The body of the public-building report, and the object sections the industrial body shares.
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/UtoRTFRisks.h"
#include "base/misc.h"
#include "fire/XqReport.h"
#include "plan/u_YV_PipeLine.h"
#include "project/u_AttachList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "report/WordRtf.h"
#include "report/uGeneralReportBuilder.h"
#include "risk/RisksCommon.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"
#include "risk/uZdanie.h"

#include <functional>
#include <memory>

namespace {

// %1 opens the sentence, either "В" alone or "Для сценария №…: в" when scenarios are listed by
// group. FireFrequencyText passes the last argument empty in both texts.
const QString PublicFrequencyStatistics = QStringLiteral(
    "%1 соответствии с пунктом 8 методики  частота возникновения пожара в течение года в расчете на одно "
    "учреждение при отсутствии статистической информации допускается принимать 0,04.%2");
const QString PublicFrequencyTable = QStringLiteral(
    "%1 соответствии с приложением №1 к пункту 8 методики  частота возникновения пожара в течение года в "
    "расчете на одно учреждение равна %2.%3");

// At most ADigits decimals, no trailing zeros.
QString PublicAtMost(double AValue, int ADigits)
{
    // The cast limits ADigits to 0 to 255; a negative count would wrap to a large one.
    return FloatToStrDigits(std::uint8_t(ADigits), AValue);
}

// Rounded to ADigits decimals first, then written without trailing zeros.
QString PublicRounded(double AValue, int ADigits)
{
    // Rounding to 10 places leaves a small frequency readable: 0.04000000001 is written as 0.04.
    return FormatFloat(QStringLiteral("0.####################"), RoundTo(AValue, ADigits));
}

QString PublicPersonsWord(int ACount)
{
    // The words are in the genitive, which is why the second and third forms coincide: "1
    // человека", but "2 человек" and "5 человек".
    return PluralWord(ACount, QStringLiteral("человека"), QStringLiteral("человек"),
                      QStringLiteral("человек"));
}

// " (name)" from the building name without a closing ";", "." or ","; empty when nothing is left.
QString PublicBuildingNameInBrackets(const QString &AName)
{
    // One closing mark at most is removed: "Школа;" gives " (Школа)", while a name that is just
    // ";" becomes empty and gets no brackets at all.
    QString name = AName.trimmed();
    if (!name.isEmpty() && (name.endsWith(u';') || name.endsWith(u'.') || name.endsWith(u',')))
        name.chop(1);
    return name.isEmpty() ? QString() : QStringLiteral(" (") + name + u')';
}

// The blocks K0, K1 and K2: the chosen one kept, the others deleted; another choice touches none.
void PublicRadioBlocks(TWordReport &AWord, const QString &AKind, int AChoice)
{
    if (AChoice < 0 || AChoice > 2)
        return;
    // With the kind Kobn and choice 1, Kobn1 is kept while Kobn0 and Kobn2 are deleted.
    for (int i = 0; i <= 2; ++i) {
        const QString name = AKind + QString::number(i);
        if (i == AChoice)
            AWord.KeepBlock(name);
        else
            AWord.DeleteBlock(name);
    }
}

void PublicBlock(TWordReport &AWord, const QString &AName, bool AKeep)
{
    if (AKeep)
        AWord.KeepBlock(AName);
    else
        AWord.DeleteBlock(AName);
}

// Word's Selection.InsertAfter: the text goes after the selection, which grows over it.
void PublicInsertAfter(TWordReport &AWord, const QString &AText)
{
    // Both ends are read before typing, because typing moves the selection. With 10 to 20 selected
    // and 5 characters typed at 20, the selection ends up as 10 to 25.
    const int start = AWord.SelStart();
    const int end = AWord.SelEnd();
    AWord.SetSelection(end, end);
    AWord.TypeText(AText);
    AWord.SetSelection(start, AWord.SelEnd());
}

} // namespace

// ---- steps shared with the industrial body --------------------------------------------------------

void TGeneralReportBuilder::InsertConditionBlocks()
{
    TWordReport &w = *Word();
    TScenarioList &list = FReport->ScenarioList();
    // Without scenarios there is no risk to exceed the limit.
    const double risk = FReport->ConclusionRiskValue();
    const bool exceeds = TGeneralProject::RiskExceedsNorm(risk);
    // A value that rests on nothing certifies nothing: the conclusion says why it is not confirmed,
    // in the words of the risk window, instead of a verdict. What is missing can only add to a
    // risk, so one already above the norm is stated as such, with what is missing named.
    const QStringList reasons = FReport->RiskUnconfirmedReasons();
    // The tests run by priority: a risk above the norm wins over missing data, and missing data
    // wins over a pass. A pass is worded ConditionTrue for an industrial report; a public one
    // needs list.IsCondition() for that and otherwise gets ConditionTrueLowRisk.
    QString kept;
    if (exceeds)
        kept = QStringLiteral("ConditionFalse");
    else if (!reasons.isEmpty())
        kept = QStringLiteral("RiskUnconfirmed");
    else if (IsIndustrial() || list.IsCondition())
        kept = QStringLiteral("ConditionTrue");
    else
        kept = QStringLiteral("ConditionTrueLowRisk");
    // Filled whatever the verdict is. Without reasons the joined text is empty and the placeholder
    // simply disappears.
    w.ReplaceTextBigFromStart(QStringLiteral("{Var_RiskUnconfirmedReasons}"), reasons.join(u' '));
    if (exceeds && !reasons.isEmpty()) {
        w.MoveToStart();
        // The end mark of the block serves as the anchor, so this has to run before the loop below
        // resolves the blocks. Collapsing the selection to the start of the mark puts the sentence
        // inside the block, as its last words, and leaves the mark intact.
        if (w.Locate(QStringLiteral("{EndIf_ConditionFalse}"), true)) {
            w.SetSelection(w.SelStart(), w.SelStart());
            w.TypeText(u' ' + TGeneralProject::ExceededWithGapsText(reasons));
        }
    }
    // All four blocks are visited, so one stays and the other three are removed together with
    // their text.
    for (const QString &name : {QStringLiteral("ConditionTrue"), QStringLiteral("ConditionFalse"),
                                QStringLiteral("ConditionTrueLowRisk"), QStringLiteral("RiskUnconfirmed")})
        PublicBlock(w, name, name == kept);
}

// Tries the genitive name first, then the plain name, then a general phrase. An ObjectName of
// "Склад" gives "объекта защиты «Склад»". Trimming makes a name of blanks count as missing.
QString TGeneralReportBuilder::ObjectNameInSentence(const TGeneralProject &AReport)
{
    const QString rod = AReport.ObjectNameRod.trimmed();
    if (!rod.isEmpty())
        return rod;
    // The name stands inside a sentence ("расчет ... для …"): the known name is quoted after a word
    // in the genitive, and without any name the sentence speaks of the object in general.
    const QString name = AReport.ObjectName.trimmed();
    if (!name.isEmpty())
        return QStringLiteral("объекта защиты «%1»").arg(name);
    return QStringLiteral("объекта защиты");
}

// The number and the plain name fall back on the no-data text, but the genitive name does not,
// since that text would break the sentence around it. The closing brace in {Var_ObjectName} keeps
// that search from hitting {Var_ObjectNameRod}.
void TGeneralReportBuilder::InsertObjectNames()
{
    TWordReport &w = *Word();
    w.ReplaceText(QStringLiteral("{Var_ConclusionNumber}"), FilledOrNoData(FReport->ConclusionNumber));
    w.ReplaceTextBigFromStart(QStringLiteral("{Var_ObjectName}"), FilledOrNoData(FReport->ObjectName));
    w.ReplaceTextBigFromStart(QStringLiteral("{Var_ObjectNameRod}"), ObjectNameInSentence(*FReport));
}

// Only a truly empty string removes the paragraph; a text of blanks still goes in as RTF.
void TGeneralReportBuilder::ReplaceRtfOrDeleteParagraph(const QString &APlaceholder, const QString &ARtf)
{
    if (ARtf.isEmpty())
        Word()->DeleteParagraph(APlaceholder, false);
    else
        Word()->ReplaceRtfFromUnicodeRtf(APlaceholder, ARtf);
}

// The text goes in before the block is resolved, while the block and its placeholder are both
// still there. An empty text is passed on too, and the block is then deleted.
void TGeneralReportBuilder::InsertRtfWithBlock(const QString &APlaceholder, const QString &ARtf,
                                               const QString &ABlock)
{
    Word()->ReplaceRtfFromUnicodeRtf(APlaceholder, ARtf);
    PublicBlock(*Word(), ABlock, !ARtf.isEmpty());
}

// Fills the largest number of people and chooses between the blocks MGNExist and MGNNotExist. Both
// report bodies call it, so a change to its placeholders affects both kinds of template.
void TGeneralReportBuilder::InsertMaxPersonCount()
{
    TWordReport &w = *Word();
    const int n = FReport->MaxPersonCount();
    w.ReplaceText(QStringLiteral("{Var_MaxPersonCount}"), QString::number(n));
    w.ReplaceText(QStringLiteral("{Var_MaxPersonCountUnit}"), PublicPersonsWord(n));
    QString groups;
    bool isM4 = false;
    int maxMGN = 0;
    // InsertPersonCount21 returns the group text, the M4 flag and the largest count through its
    // arguments; they are read only when it returns true. The initial values keep the variables
    // defined in either case.
    if (InsertPersonCount21(groups, isM4, maxMGN)) {
        w.DeleteBlock(QStringLiteral("MGNNotExist"));
        w.KeepBlock(QStringLiteral("MGNExist"));
        w.ReplaceText(QStringLiteral("{Var_MaxMGNCount}"), QString::number(maxMGN));
        w.ReplaceText(QStringLiteral("{Var_MaxMGNCountUnit}"), PublicPersonsWord(maxMGN));
        w.ReplaceRtfText(QStringLiteral("{Var_MaxMMPersonCount}"), groups, true);
        // The block states an absence, hence the negation: it stays when isM4 is false.
        PublicBlock(w, QStringLiteral("M4NotExist"), !isM4);
    } else {
        w.DeleteBlock(QStringLiteral("MGNExist"));
        w.KeepBlock(QStringLiteral("MGNNotExist"));
        w.ReplaceText(QStringLiteral("{Var_MaxMMPersonCount}"), QString());
    }
}

// Produces a complete RTF document, from header to end, as ReplaceRtf receives it. A caption row
// of four cells comes first, then for each floor a row of one wide cell with its name and a
// four-cell row per load. A floor without loads still gets its name row.
QByteArray TGeneralReportBuilder::CombustibleLoadTableRtf() const
{
    constexpr int width = 9000;
    const QString f1 = QStringLiteral("f1");
    const QString fs = QStringLiteral("fs20");
    QByteArray s;
    WriteRtfHeader(s, false);
    // The text of a row is written first and its row definition after it. The number of \cell
    // marks in the text has to match the first argument of WriteRtfTableRow, here 4.
    WriteRtfParagraph(QStringLiteral("Помещение\\cell\\tab Вид\\cell Размещение\\cell Количество\\cell"),
                      QStringLiteral("qc\\b"), f1, fs, s);
    WriteRtfTableRow(4, 30, {}, width, s, true);
    for (const auto &floor : FReport->FloorList()) {
        WriteRtfParagraph(RtfEscape(floor->Name) + QStringLiteral("\\cell"), QStringLiteral("qc\\b"), f1, fs,
                          s);
        WriteRtfTableRow(1, 10, {}, width, s, true);
        for (const auto &load : floor->CombustibleLoadList()) {
            // The room, the kind and the placing are free text and are escaped one by one; the
            // \cell marks between them must stay outside the escaping or they would print as
            // words.
            WriteRtfParagraph(RtfEscape(load->RoomName) + QStringLiteral("\\cell ") +
                                  RtfEscape(load->ViewName) + QStringLiteral("\\cell ") +
                                  RtfEscape(load->Placing) + QStringLiteral("\\cell не более ") +
                                  QString::number(load->Amount) + QStringLiteral(" кг/м²\\cell"),
                              QStringLiteral("qc"), f1, fs, s);
            WriteRtfTableRow(4, 10, {}, width, s, true);
        }
    }
    WriteRtfEnd(s);
    return s;
}

void TGeneralReportBuilder::InsertCombustibleLoadTable()
{
    Word()->ReplaceRtf(QStringLiteral("{Var_GorNagruzkaTable}"), CombustibleLoadTableRtf());
}

// Replaces the placeholder by a picture and a room table per floor, with the door sizes added when
// AWithSizes is set. False means that the placeholder was not found. Without a scenario model the
// result is still true, and the placeholder gives way to an RTF document without floors.
bool TGeneralReportBuilder::InsertFloorPlans(const QString &APlaceholder, bool AWithSizes)
{
    TWordReport &w = *Word();
    if (!w.Locate(APlaceholder, true))
        return false;
    TFMScenario *project = GetScenarioModel();
    TFireModel *base = project ? project->BaseModel() : nullptr;
    // The version 1 layout applies only to the call with sizes. The plain floor list of a version
    // 1 report takes the same path as that of the later versions.
    const bool v1 = FReport->VersionReport() <= 1 && AWithSizes;
    QByteArray s;
    WriteRtfHeader(s, !v1);
    if (base) {
        TXqReport xq(base, nullptr, &FReport->XqReportParams(), quint16(FReport->VersionReport()));
        const QString f1 = QStringLiteral("f1"), fs = QStringLiteral("fs24");
        TFloorList *floors = project->FloorList();
        const int count = floors ? floors->Count() : 0;
        for (int i = 0; i < count; ++i) {
            const QString name = RtfEscape(floors->GetFloorName(i));
            if (v1) {
                WriteRtfParagraph(name, QStringLiteral("keepn\\qc\\b"), f1, fs, s);
                s += RtfEncode(RtfEmptyLine());
            } else {
                WriteRtfParagraph(name + QStringLiteral("\\par"), QStringLiteral("keepn\\qc\\b"), f1, fs, s);
            }
            QString rtf;
            // The string rtf is used for the picture, the room table and the door table in turn.
            // Each piece is appended only when its call returns true, so what an earlier call left
            // in it is not written twice.
            if (xq.SourceFloorImage(rtf, i, false)) {
                s += RtfEncode(rtf);
                s += RtfEncode(RtfEmptyLine());
            }
            // True only for an industrial report above version 1 in the call with sizes. The same
            // report's plain floor list gets the ordinary form.
            const bool industrialForm = !v1 && AWithSizes && IsIndustrial();
            // The setting for the column of people is honoured only in the version 1 layout;
            // otherwise the column is asked for regardless of it.
            const bool persons = v1 ? FReport->IsShowPersonCountColumn : true;
            if (RoomTableRtf(rtf, i, nullptr, industrialForm, persons)) {
                s += RtfEncode(rtf);
                s += RtfEncode(RtfEmptyLine());
            }
            // The table is built before its heading is written, so a floor without door sizes gets
            // no bare heading.
            if (AWithSizes && xq.SourceTableDoorSize(rtf, i, true, false)) {
                WriteRtfParagraph(QStringLiteral("Размеры проемов:\\par"), QStringLiteral("qc\\b0"), f1, fs,
                                  s);
                s += RtfEncode(RtfEmptyLine());
                s += RtfEncode(rtf);
                s += RtfEncode(RtfEmptyLine());
            }
        }
    }
    if (v1) {
        // The placeholder comes back after the floors, for the pictures and attachments after them.
        s += RtfEncode(RtfEmptyLine());
        // The braces are escaped because RTF would take plain ones for a group and the mark would
        // not appear as text.
        WriteRtfParagraph(QStringLiteral("\\{Var_RoomProemSizeRtf\\}\\par"), QStringLiteral("qc\\b"),
                          QStringLiteral("f1"), QStringLiteral("fs24"), s);
    }
    WriteRtfEnd(s);
    w.ReplaceRtf(APlaceholder, s, v1);
    return true;
}

// Above version 1 each kind of attachment has its own placeholder. In version 1 the first kind
// shares the place of the floor plans, so the order counts: InsertFloorPlans writes the mark back,
// the pictures follow, and InsertAttachList comes last because it deletes the mark when it ends.
void TGeneralReportBuilder::InsertRoomSizesAndAttachments()
{
    const QString sizes = QStringLiteral("{Var_RoomProemSizeRtf}");
    if (FReport->VersionReport() > 1) {
        InsertFloorPlans(sizes, true);
        InsertAttachList(QStringLiteral("{Var_AttachList01}"), attApp1);
        InsertAttachList(QStringLiteral("{Var_AttachList02}"), attApp2);
        return;
    }
    InsertFloorPlans(sizes, true);
    TBlockXmlList &blocks = FReport->FullModelList();
    for (int i = 0; i < blocks.Count(); ++i)
        if (blocks.Items(i)->IsImageOnly)
            InsertBlockPicture(blocks.Items(i));
    InsertAttachList(sizes, attApp1);
    // These attachments follow the floor plans here; a place of their own in the template stays out.
    Word()->DeleteParagraph(QStringLiteral("{Var_AttachList01}"), false);
    InsertAttachList(QStringLiteral("{Var_AttachList02}"), attApp2);
}

// Builds a chain: the first attachment replaces APlaceholder with a copy of the sub-template, and
// each next one replaces the {Var_AttachTemplate} mark expected in the copy before it. With three
// attachments the first goes to APlaceholder and the other two to that mark. Returns true once at
// least one copy went in.
bool TGeneralReportBuilder::InsertAttachList(const QString &APlaceholder, int AKind)
{
    TWordReport &w = *Word();
    TFMScenario *project = GetScenarioModel();
    TAttachList *list = project ? project->AttachList() : nullptr;
    QString current = APlaceholder;
    bool inserted = false;
    if (list) {
        const QString sub = FindTemplate(QStringLiteral("AttachTemplate.docx"));
        list->Loop(TAttachType(AKind), [&](TAttachItem *AItem, bool &AStop) {
            // A missing sub-template or a mark that cannot be replaced ends the loop, since the
            // next attachment would have no place to go either.
            if (sub.isEmpty() || !w.ReplaceFile(current, sub, true)) {
                AStop = true;
                return;
            }
            // An attachment without a name loses the whole paragraph of the name, not just the
            // mark, so no empty line is left above its content.
            if (AItem->FullName().isEmpty())
                w.DeleteParagraph(QStringLiteral("{Var_AttachFullName}"), true);
            else
                w.ReplaceText(QStringLiteral("{Var_AttachFullName}"), AItem->FullName());
            w.ReplaceFile(QStringLiteral("{Var_AttachContent}"), list->GetFileName(AItem), true);
            current = QStringLiteral("{Var_AttachTemplate}");
            inserted = true;
        });
    }
    // Removes whichever mark is left over: the original one when nothing was inserted, otherwise
    // the one from the last copy.
    w.DeleteParagraph(current, true);
    return inserted;
}

// ---- public-building steps ------------------------------------------------------------------------

QString TGeneralReportBuilder::FireFrequencyText(TScenario *AScenario, const QString &APrefix) const
{
    const TZdanie &z = AScenario->Zdanie();
    // A nonzero choice gives the fixed wording with 0,04 and ignores FQp; 0 quotes the building's
    // own frequency and its name.
    if (z.RadioGroup1 != 0)
        return PublicFrequencyStatistics.arg(APrefix, QString());
    // All three values go into one arg() call, which substitutes them in a single pass. Chained
    // calls would also replace a "%2" that happened to stand in the building's name.
    return PublicFrequencyTable.arg(
        APrefix, PublicRounded(z.FQp, 10) + PublicBuildingNameInBrackets(z.BuildingName()), QString());
}

// Without scenarios the mark is cleared. With a single group the sentence stands alone and opens
// with "В"; with several, each group gets a sentence that names its scenarios. The groups hold
// indices from 0 and AsStringValuePlusOne shows them from 1, so indices 0 and 2 appear as 1 and 3.
void TGeneralReportBuilder::InsertFireFrequency()
{
    TWordReport &w = *Word();
    TScenarioList &list = FReport->ScenarioList();
    const QString first = QStringLiteral("{Var_FrequencyOfFireDuringTheYear0}");
    if (list.Count() == 0) {
        w.ReplaceText(first, QString());
        return;
    }
    TIntListList groups;
    list.GetListGroupedByBuildingRisk(groups);
    if (groups.size() < 2) {
        w.ReplaceTextBig(first, FireFrequencyText(list.GetItem(0), QStringLiteral("В")), true, false, false,
                         false);
        return;
    }
    // With three groups, mark 0 is filled and mark 1 is typed after its text, then mark 1 is
    // filled and mark 2 typed, and the last group adds none. A replacement that fails ends the
    // loop, because the next mark would not exist.
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const bool last = g == groups.size() - 1;
        const QString prefix =
            QStringLiteral("Для сценария №") + AsStringValuePlusOne(groups[g]) + QStringLiteral(": в");
        // The next mark lies inside the current selection after PublicInsertAfter, so the search
        // starts again from the top.
        if (g > 0)
            w.MoveToStart();
        const QString mark = QStringLiteral("{Var_FrequencyOfFireDuringTheYear%1}").arg(g);
        // The scenarios of a group share the values that the grouping compares, so the first one
        // speaks for the rest. This relies on groups that are not empty.
        if (!w.ReplaceTextBig(mark, FireFrequencyText(list.GetItem(groups[g].front()), prefix), true, !last,
                              false, false))
            break;
        // Each group's text ends with the placeholder that the next group fills.
        if (!last)
            PublicInsertAfter(w, QStringLiteral("{Var_FrequencyOfFireDuringTheYear%1}").arg(g + 1));
    }
}

// Fills one copy of the coefficient text: each value goes to its mark, and the matching radio
// choice selects one of three blocks. The marks are used up by this, which is why
// InsertCoefficientsByScenario inserts a fresh copy of the sub-template for each group.
void TGeneralReportBuilder::InsertProtectionCoefficients(TScenario *AScenario)
{
    TWordReport &w = *Word();
    const TZdanie &z = AScenario->Zdanie();
    w.ReplaceText(QStringLiteral("{Var_Kobn}"), PublicAtMost(z.FRobn, 4));
    PublicRadioBlocks(w, QStringLiteral("Kobn"), z.RadioGroup3);
    w.ReplaceText(QStringLiteral("{Var_Ksoue}"), PublicAtMost(z.FRsoue, 4));
    PublicRadioBlocks(w, QStringLiteral("Ksoue"), z.RadioGroup4);
    w.ReplaceText(QStringLiteral("{Var_Kpdz}"), PublicAtMost(z.FRpdz, 4));
    PublicRadioBlocks(w, QStringLiteral("Kpdz"), z.RadioGroup5);
    // The same flag goes to GetListGroupedByKVarsWithF, which forms the groups. Keep the two in
    // step, or scenarios could be grouped by a coefficient that the text does not show.
    if (!FReport->IsF11F13F14()) {
        w.ReplaceText(QStringLiteral("{Var_Kapi}"), PublicAtMost(z.FRap, 4));
        PublicRadioBlocks(w, QStringLiteral("Kapi"), z.RadioGroup2);
    }
}

// Places a copy of ScenarioTemplate24.docx per group of scenarios with equal coefficients. After
// the first copy the loop depends on the mark being in the document again, and a failed
// replacement ends it.
void TGeneralReportBuilder::InsertCoefficientsByScenario()
{
    TWordReport &w = *Word();
    TScenarioList &list = FReport->ScenarioList();
    const QString mark = QStringLiteral("{Var_ScenarioTemplate24}");
    const QString cur = QStringLiteral("{Var_CurScen}");
    const QString sub = FindTemplate(QStringLiteral("ScenarioTemplate24.docx"));
    TIntListList groups;
    list.GetListGroupedByKVarsWithF(groups, FReport->IsF11F13F14());
    // One group needs no list of scenarios, so {Var_CurScen} is cleared. The count is tested too,
    // since GetItem(0) needs at least one scenario.
    if (groups.size() < 2) {
        if (!sub.isEmpty() && list.Count() > 0 && w.ReplaceFile(mark, sub, true)) {
            w.ReplaceText(cur, QString());
            InsertProtectionCoefficients(list.GetItem(0));
        }
    } else if (!sub.isEmpty()) {
        for (qsizetype g = 0; g < groups.size(); ++g) {
            if (g > 0 && w.Locate(mark, true)) {
                // Each copy starts in a paragraph of its own.
                w.SetSelection(w.SelStart(), w.SelStart());
                w.TypeParagraph();
            }
            if (!w.ReplaceFile(mark, sub, true))
                break;
            // Earlier copies have had their {Var_CurScen} replaced, so from the top the first one
            // found belongs to the copy just inserted.
            if (g > 0)
                w.MoveToStart();
            w.ReplaceTextBig(cur, QStringLiteral("Для сценария №") + AsStringValuePlusOne(groups[g]) + u':',
                             true, true, false, false);
            InsertProtectionCoefficients(list.GetItem(groups[g].front()));
        }
        // The first key press deletes the selected mark and the second the character after it,
        // normally the paragraph end, so that no empty line follows the last copy.
        if (w.Locate(mark, true)) {
            w.PressDelete();
            w.PressDelete();
        }
    }
    // Clears a mark that is still there, as when the sub-template was not found or there are no
    // scenarios.
    w.ReplaceText(mark, QString());
}

// Words the sentence for one start time. The number is rounded first and the noun is chosen from
// the resulting text, so 1.00001 reads as 1 and takes "минуте".
QString TGeneralReportBuilder::StartEvacTimeText(double AMinutes)
{
    const QString v = PublicRounded(AMinutes, 4);
    // Picks "минуте" for 1 and for two-character numbers such as 21 or 31. The test of the first
    // character excludes 11, and 1.1 has three characters, so both take "минутам".
    const bool one = v == QStringLiteral("1") || (v.size() == 2 && v[0] != u'1' && v[1] == u'1');
    return QStringLiteral("Время начала эвакуации принимаем равным %1 (согласно Таблице П5.1 Приложения №5 к "
                          "пунктам 10, 11 Методики).")
        .arg(v + u' ' + (one ? QStringLiteral("минуте") : QStringLiteral("минутам")));
}

// One group of equal start times gives one sentence in place of the mark. Several groups are typed
// at that place as pairs of paragraphs, a line naming the scenarios and then the sentence with
// their time.
void TGeneralReportBuilder::InsertStartEvacTime()
{
    TWordReport &w = *Word();
    TScenarioList &list = FReport->ScenarioList();
    const QString mark = QStringLiteral("{Var_StartEvacTimeMinute24}");
    if (list.Count() == 0) {
        w.ReplaceText(mark, QString());
        return;
    }
    TIntListList groups;
    list.GetListGroupedByStartEvacTime(groups);
    if (groups.size() < 2) {
        w.ReplaceTextBig(mark, StartEvacTimeText(list.GetItem(0)->StartEvacTimeMin()), true, true, false,
                         false);
        return;
    }
    // Without the mark nothing may be typed, because the text would land wherever the selection
    // happened to be. When found, the mark is selected, and the backspace removes it and leaves
    // the caret in its place.
    if (!w.Locate(mark, true))
        return;
    w.PressBackspace();
    for (const TIntList &group : groups) {
        w.TypeText(QStringLiteral("Для сценария №") + AsStringValuePlusOne(group) + QStringLiteral(": "));
        w.TypeParagraph();
        w.TypeText(StartEvacTimeText(list.GetItem(group.front())->StartEvacTimeMin()));
        w.TypeParagraph();
    }
}

// Writes a caption and a formula for each group of scenarios with equal values, taken from the
// group's first scenario. Without scenarios the text stays empty and the mark's paragraph is
// deleted.
void TGeneralReportBuilder::InsertKpzFormulas()
{
    TScenarioList &list = FReport->ScenarioList();
    TIntListList groups;
    list.GetListGroupedByKVars(groups);
    QString text;
    for (const TIntList &group : groups) {
        QList<TScenario *> scenarios;
        for (int i : group)
            scenarios << list.GetItem(i);
        text += RtfParagraph(
            (scenarios.size() == 1 ? QStringLiteral("Для сценария ") : QStringLiteral("Для сценариев ")) +
                RtfEscape(ScenarioNamesText(scenarios)) + QStringLiteral(":\\par"),
            QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs24"), true);
        const TZdanie &z = scenarios.front()->Zdanie();
        const QString robn = PublicAtMost(z.FRobn, 4);
        // The printed formula is 1 - (1 - FRobn · FRsoue) · (1 - FRobn · FRpdz); with 0.8 for all
        // three it gives 1 - 0.36 · 0.36 = 0.8704. The result shown is not worked out here but
        // read from FRpz, so this wording has to agree with the code that sets FRpz.
        text += RtfParagraph(
            QStringLiteral("K") + RtfSub(QStringLiteral("п.з")) + QStringLiteral(" = 1 - (1 - ") + robn +
                QStringLiteral(" · ") + PublicAtMost(z.FRsoue, 4) + QStringLiteral(") · (1 - ") + robn +
                QStringLiteral(" · ") + PublicAtMost(z.FRpdz, 4) + QStringLiteral(") = {\\b ") +
                PublicAtMost(RoundTo(z.FRpz, 4), 4) + QStringLiteral("}\\par"),
            QStringLiteral("qc"), QStringLiteral("f1"), QStringLiteral("fs24"), true);
    }
    const QString mark = QStringLiteral("{Var_KpzFormul24}");
    if (text.isEmpty())
        Word()->DeleteParagraph(mark, false);
    else
        Word()->ReplaceRtfText(mark, text, true);
}

// BasisCalcTextIndex refers to these texts by position. Inserting, removing or reordering an entry
// would make stored choices point to another text, so a new one belongs at the end. The list is
// built at the first call and shared by reference afterwards.
const QStringList &TGeneralReportBuilder::BasisCalcTexts()
{
    static const QStringList texts = {
        QStringLiteral(
            "Расчет пожарного риска входит в состав декларации пожарной или промышленной безопасности"),
        QStringLiteral(
            "Расчет пожарного риска производится для подтверждения обеспечения пожарной безопасности "
            "объекта при невыполнении отдельных требований нормативных документов, учитываемых "
            "Методикой пожарного риска при проектировании объекта (без разработки СТУ) (Для "
            "проектируемых объектов)"),
        QStringLiteral(
            "Расчет пожарного риска производится для подтверждения эффективности комплекса "
            "мероприятий, направленных на обеспечение безопасности людей при пожаре и содержащихся в "
            "специальных технических условиях (Для проектируемых объектов)"),
        QStringLiteral(
            "Расчет пожарного риска производится для подтверждения обеспечения пожарной безопасности "
            "объекта при невыполнении отдельных требований нормативных документов, учитываемых "
            "Методикой пожарного риска при проектировании объекта (Для эксплуатируемых объектов)"),
        QStringLiteral(
            "Расчет пожарного риска производится для подтверждения эффективности комплекса "
            "необходимых инженерно-технических и организационных мероприятий по обеспечению "
            "пожарной безопасности, разработанных для объектов защиты, которые были введены в "
            "эксплуатацию, либо проектная документация на которые была направлена на экспертизу до "
            "дня вступления в силу Федерального закона (Для эксплуатируемых объектов)"),
    };
    return texts;
}

bool TGeneralReportBuilder::HasBasisCalcText() const
{
    return !FReport->BasisCalcTextIndex.isEmpty() || !FReport->BasisCalcTextExt.isEmpty();
}

// Numbers the chosen standard texts in the order of the stored indices and puts the user's own
// text last. With nothing to show it returns an empty string, not an RTF document without content.
QString TGeneralReportBuilder::BuildBasisCalcText() const
{
    QStringList items;
    const QStringList &texts = BasisCalcTexts();
    for (int index : FReport->BasisCalcTextIndex) {
        // An index from a damaged or newer file that points nowhere is left out.
        if (index >= 0 && index < texts.size())
            items << texts[index];
    }
    if (!FReport->BasisCalcTextExt.isEmpty())
        items << FReport->BasisCalcTextExt;
    if (items.isEmpty())
        return {};
    QString rtf = RisksRtfHeader();
    for (qsizetype k = 0; k < items.size(); ++k) {
        const bool last = k == items.size() - 1;
        // A tab before the number; a bare "\t" would swallow the digits as its parameter.
        QString line = QStringLiteral("\\tab ");
        // A single item goes without a number. Two items become "1) …;" and "2) ….", with the full
        // stop on the last one only.
        if (!last || items.size() > 1)
            line += QString::number(k + 1) + QStringLiteral(") ");
        line += RtfEscape(items[k]) + (last ? QStringLiteral(".\\par") : QStringLiteral(";\\par"));
        rtf += RisksRtfParagraph(line);
    }
    return rtf + RisksRtfEnd();
}

// ---- the body ---------------------------------------------------------------------------------------

void TGeneralReportBuilder::FillPublicBuildingReport()
{
    TProgressLevel &level = ProgressLevel();
    TWordReport &w = *Word();
    level.BeginItem(100, -1);
    // The steps 3 + 10 + 2 + 2 + 3 + 10 + 10 + 10 make 50, and the appendices below open an item
    // of 50, so the level of 100 is filled exactly. A new or changed step has to keep that sum.
    auto gate = [&](int AStep, const QString &AText) {
        level.Increment(AStep);
        return DoProgress(level.Current(), AText);
    };
    // The body's level is closed however the body ends, so the frame's levels stay in step.
    auto body = [&]() -> bool {
        ThrowFiguresError();
        TScenarioList &list = FReport->ScenarioList();
        // One scenario whose building has the systems is enough to keep the FPSExists block
        // further down; without scenarios the block is deleted.
        bool fpsExists = false;
        for (int i = 0; i < list.Count(); ++i)
            fpsExists = fpsExists || list.GetItem(i)->Zdanie().FPSExists();
        InsertConditionBlocks();

        if (!gate(3, QStringLiteral("Вставка Rtf")))
            return false;
        InsertObjectNames();
        w.ReplaceText(QStringLiteral("{Var_SOUE}"), FilledOrNoData(FReport->SOUE));
        w.ReplaceText(QStringLiteral("{Var_DegreeResistance}"), FilledOrNoData(FReport->DegreeResistance));
        const QString workTime = FReport->WorkTimeWithHours();
        w.ReplaceText(QStringLiteral("{Var_WorkTime}"), workTime);
        // Round-the-clock work replaces the hours altogether; otherwise they are worded as a daily
        // limit. The plain {Var_WorkTime} above shows the hours in both cases.
        w.ReplaceText(QStringLiteral("{Var_WorkTimeWithAround}"),
                      FReport->RoundTheClock
                          ? QStringLiteral("круглосуточно")
                          : QStringLiteral("не более ") + workTime + QStringLiteral(" в сутки"));
        w.ReplaceText(QStringLiteral("{Var_Year}"), QString::number(FReport->Year));
        InsertMaxPersonCount();
        InsertCombustibleLoadTable();
        w.ReplaceRtfFromUnicodeRtf(QStringLiteral("{Var_ObjectDescriptionRtf}"),
                                   FReport->ObjectDescriptionRtf);
        w.ReplaceRtfFromUnicodeRtf(QStringLiteral("{Var_EvacuationWaysRtf}"), FReport->FireHazardRtf());
        w.ReplaceRtfFromUnicodeRtf(QStringLiteral("{Var_FireDangerRtf}"), FReport->FireDangerRtf);
        ReplaceRtfOrDeleteParagraph(QStringLiteral("{Var_FireSafetiSystemsRtf}"),
                                    FReport->FireSafetiSystemsRtf);
        ReplaceRtfOrDeleteParagraph(QStringLiteral("{Var_PersonsInfoRtf}"), FReport->PersonsInfoRtf);
        InsertFloorPlans(QStringLiteral("{Var_FloorList33}"), false);
        const bool basis = HasBasisCalcText();
        // BasisExist stays if at least one of its three possible contents is there: the basis
        // texts, the departures from documents or the complex events. The blocks of these three
        // are then decided separately.
        PublicBlock(w, QStringLiteral("BasisExist"),
                    basis || !FReport->DocRetreatRtf.isEmpty() || !FReport->ComplexEventsRtf.isEmpty());
        w.ReplaceRtfFromUnicodeRtf(QStringLiteral("{Var_BasisCalcTextRtf}"), BuildBasisCalcText());
        PublicBlock(w, QStringLiteral("BasisCalcText"), basis);
        InsertRtfWithBlock(QStringLiteral("{Var_DocRetreatRtf}"), FReport->DocRetreatRtf,
                           QStringLiteral("DocRetreat"));
        // The block is decided only where the text went in. The inserted text takes the
        // placeholder's paragraph whole, so no mark is left after it to remove.
        if (w.ReplaceRtfFromUnicodeRtf(QStringLiteral("{Var_ComplexEventsRtf}"), FReport->ComplexEventsRtf))
            PublicBlock(w, QStringLiteral("ComplexEvents"), !FReport->ComplexEventsRtf.isEmpty());
        PublicBlock(w, QStringLiteral("chkIsShowPersonCountColumnChecked"), FReport->IsShowPersonCountColumn);

        if (!gate(10, QStringLiteral("Определение частоты реализации пожароопасных ситуаций")))
            return false;
        InsertFireFrequency();

        if (!gate(2, QStringLiteral("Наличие систем обеспечения пожарной безопасности зданий, сооружений и "
                                    "строений")))
            return false;
        PublicBlock(w, QStringLiteral("FPSExists"), fpsExists);
        InsertCoefficientsByScenario();
        InsertStartEvacTime();
        InsertKpzFormulas();

        if (!gate(2, QStringLiteral("Вставка информации по классу функциональной пожарной опасности")))
            return false;
        const bool f11 = FReport->IsF11F13F14();
        // F11 and F12 are opposites, so one of the two blocks stays in the report, never both.
        PublicBlock(w, QStringLiteral("F11"), f11);
        PublicBlock(w, QStringLiteral("F12"), !f11);

        if (!gate(3, QStringLiteral("Вставка размеров помещений и проемов")))
            return false;
        InsertRoomSizesAndAttachments();

        if (!gate(10, QStringLiteral("Построение полей опасных факторов пожара")))
            return false;
        InsertScenarioList1();
        InsertScenarioList34();

        if (!gate(10, QStringLiteral("Результаты проведения расчетов по оценке пожарного риска")))
            return false;
        InsertScenarioTemplate2();
        InsertTotalRiskTable();

        if (!gate(10, QStringLiteral("Приложения... Пожалуйста подождите...")))
            return false;
        level.BeginItem(50, -1);
        bool totalInserted = false;
        // A true result means the appendices are already in place and the separate ones are
        // skipped. Otherwise five steps of 20 fill this item.
        if (!InsertScenarioAppendix3()) {
            // Opens and closes a level around each step whatever the step returns. The callers
            // ignore the result, so an appendix that could not be inserted does not hold back the
            // next one.
            auto step = [&level](const std::function<bool()> &AStep) {
                level.BeginItem(20, -1);
                const bool done = AStep();
                level.EndItem();
                return done;
            };
            step([this] { return InsertScenarioList26(false); });
            step([this] { return InsertAppendix51(); });
            step([this] { return InsertAppendix52(); });
            step([this] { return InsertAppendix53(); });
            // The total table needs both a successful InsertAppendix54 and a table to show. The
            // flag is captured by reference because the code after the steps decides about the
            // caption by it.
            step([this, &w, &totalInserted] {
                QString total;
                const bool inserted = InsertAppendix54();
                if (inserted && ScenarioTotalTableRtf(total)) {
                    w.ReplaceRtfText(QStringLiteral("{Var_TableScenarioTotal}"), total, true);
                    totalInserted = true;
                }
                return inserted;
            });
        }
        InsertRiskValue();
        // The scenario total goes only beside the appendices per subject, and only with a scenario;
        // without it its caption goes too.
        w.DeleteParagraph(QStringLiteral("{Var_TableScenarioTotal}"), false);
        // The caption is found by its own wording rather than by a mark, so this string has to
        // match the text in the template.
        if (!totalInserted)
            w.DeleteParagraph(QStringLiteral("Сводные результаты по всем сценариям:"), false);
        level.EndItem();
        return true;
    };
    // The result is not used: the level is closed and the last progress call is made after a stop
    // too, unlike in FillIndustrialReport, which reports only a finished body.
    body();
    level.EndItem();
    DoProgress(level.Current(), QString());
}
