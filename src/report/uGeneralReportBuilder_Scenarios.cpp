// Sections of the report repeated once per scenario (the lists of scenarios, the results and the
// appendices), each a sub-template chained copy after copy, and the combustible-load and
// evacuation fillers they share.
#include "report/uGeneralReportBuilder.h"

#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/misc.h"
#include "base/u_Errors.h"
#include "base/u_ScopeGuards.h"
#include "base/xml/u_XmlValues.h"
#include "fire/XqReport.h"
#include "fire/u_DataModule_FireParams.h"
#include "flow/u_YV_ReportCommon.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "report/WordRtf.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"
#include "risk/uZdanie.h"

#include <pugixml.hpp>

namespace {

// Turns a bare name into the placeholder text searched for in the document: "T03" gives
// "{Var_T03}". The closing brace matters, since it keeps a search for T03 from matching inside
// {Var_T03C}.
QString ScenariosMark(const QString &AName)
{
    return QStringLiteral("{Var_") + AName + u'}';
}

// Builds a sub-template file name from its suffix: "34" gives "ScenarioTemplate34.docx".
// FindTemplate turns the name into a path later, so nothing here checks that the file exists.
QString ScenariosSubTemplate(const QString &ASuffix)
{
    return QStringLiteral("ScenarioTemplate") + ASuffix + QStringLiteral(".docx");
}

// At most two decimals and no trailing zeros, so 20.0 prints as "20".
QString ScenariosNumber2(double AValue)
{
    return FormatFloat(QStringLiteral("0.##"), AValue);
}

} // namespace

// Gives the place without a closing full stop or scheme reference, because the callers add
// different endings. Empty only when there is neither a description nor a fire room; callers turn
// that into the no-data text.
QString TGeneralReportBuilder::ScenarioFireSitePlace(const TScenario *AScenario)
{
    const TRoomR *room = AScenario->FireRoom();
    // A scenario whose place the user did not describe is still known by its fire room.
    if (AScenario->FireSite.isEmpty())
        return room ? QStringLiteral("помещение ") + room->Name() : QString();
    return room ? AScenario->FireSite + QStringLiteral(" (помещение ") + room->Name() + u')'
                : AScenario->FireSite;
}

// The user's own text wins over the calculated area and is returned trimmed but otherwise
// untouched, unit included or not. Without it the area comes from the scenario's XML, and an empty
// result means no usable figure; FillScenarioList then prints the no-data text.
QString TGeneralReportBuilder::ScenarioCalcAreaText(const TScenario *AScenario)
{
    const QString own = AScenario->CalcAreaStr.trimmed();
    if (!own.isEmpty())
        return own;
    const pugi::xml_document *block = AScenario->BlockXml();
    if (block == nullptr)
        return QString();
    const pugi::xml_node table =
        XmlChild(XmlChild(XmlChild(block->document_element(), "SourceData"), "Gor"), "GorTable");
    double fact = 0;
    // A missing table, an unreadable number, zero and a negative area all count as unknown.
    // Writing the test as !(fact > 0) rejects NaN too, which fact <= 0 would let through.
    if (!table || !XmlTextToReal(XmlAttr(table, "FpMaxFact").value(), fact) || !(fact > 0))
        return QString();
    return FormatFloat(QStringLiteral("0.##"), fact) + QStringLiteral(" кв.м");
}

// The two forms differ in the case of the word for the scheme and in the ending. For scenario 3
// the list form ends "(см. Схему 3.1). ", with a trailing space because FillScenarioList glues
// more sentences on; the appendix form ends "(см. Схема 3.1)." and stands alone.
QString TGeneralReportBuilder::ScenarioFireSiteText(const TScenario *AScenario, bool AAppendixForm)
{
    QString s = ScenarioFireSitePlace(AScenario);
    if (s.isEmpty())
        return NoDataText() + (AAppendixForm ? QStringLiteral(".") : QStringLiteral(". "));
    const QString number = QString::number(AScenario->Number());
    if (AAppendixForm)
        s += QStringLiteral(" (см. Схема ") + number + QStringLiteral(".1).");
    else
        s += QStringLiteral(" (см. Схему ") + number + QStringLiteral(".1). ");
    return s;
}

// Both wordings end with the same tail, the load followed by its literature in brackets. Only the
// introduction depends on whether the load's id leads to a literature id above zero.
QString TGeneralReportBuilder::ScenarioGorNagruzkaText(const TScenario *AScenario)
{
    const QString tail =
        AScenario->GorNagruzkaText() + QStringLiteral(" (") + AScenario->GetLiteraturaText() + u')';
    // A typical load of the reference tables names its literature; one typed by the user has none.
    if (TDataModule_FireParams::Instance().QuessarLiteraturaIdById(AScenario->GorNagruzkaId()) > 0)
        return QStringLiteral("Нет точных данных о химическом составе горючего вещества - моделируется "
                              "содержимое зданий и помещений с помощью усредненных данных из справочной "
                              "литературы: ") +
               tail;
    return QStringLiteral("Была выбрана следующая горючая  нагрузка: ") + tail;
}

// Replaces the placeholder with one more copy of a sub-template. False means either that the
// template was not found or that ReplaceFile failed. Callers that already have a copy in place
// read it as a missing chain mark, since the template was found the first time.
bool TGeneralReportBuilder::InsertScenarioCopy(const QString &APlaceholder, const QString &ATemplateName)
{
    const QString path = FindTemplate(ATemplateName);
    if (path.isEmpty()) {
        // The section and its chain vanish with the placeholder's paragraph.
        FWord->DeleteParagraph(APlaceholder, false);
        return false;
    }
    return FWord->ReplaceFile(APlaceholder, path, true);
}

// Passes the current position back, so the message appears without moving the progress bar. The
// answer of DoProgress is not needed, as the callers leave or have left their loop anyway.
void TGeneralReportBuilder::ReportMissingChain(const QString &ATemplateName)
{
    // The remaining scenarios have no place to go: say so instead of dropping them unseen.
    DoProgress(FProgressLevel->Current(),
               QStringLiteral("В шаблоне \"%1\" нет метки продолжения").arg(ATemplateName));
}

// Deletes the chain mark left in the last copy together with the page break before it, so that the
// section does not end in a blank page. Positions index StoryText, where a paragraph ends with \r
// and a page break is \f. If the mark is absent nothing changes.
void TGeneralReportBuilder::RemoveLastChainMark(const QString &AMark)
{
    FWord->MoveToStart();
    if (!FWord->Locate(AMark, true))
        return;
    const QString text = FWord->StoryText();
    const int from = FWord->SelStart();
    const int to = FWord->SelEnd();
    auto isBreak = [&text](int APos) { return text[APos] == u'\r' || text[APos] == u'\f'; };
    // True when the mark fills its whole paragraph: a break or the start of the text before it and
    // a paragraph mark right after it. A mark that shares its line with other text loses only its
    // own characters.
    const bool ownParagraph = (from == 0 || isBreak(from - 1)) && to < text.size() && text[to] == u'\r';
    int start = from;
    int end = to;
    if (ownParagraph) {
        // The page break that would have opened the next copy goes with the mark; the paragraph
        // mark ending the copy's own text stays, so nothing after the section is pulled into it.
        int k = from;
        // Steps back over the run of breaks before the mark; k ends on the first of them, or stays
        // at from when the mark opens the text.
        while (k > 0 && isBreak(k - 1))
            --k;
        const int pageBreak = int(text.indexOf(u'\f', k));
        // No page break in that run, so only the mark's own paragraph goes: "abc\r{M}\r" becomes
        // "abc\r".
        if (pageBreak < 0 || pageBreak >= from) {
            end = to + 1;
        } else if (text[k] == u'\r') {
            // The text before the page break already has its paragraph mark at k, which is kept.
            // In "abc\r\f{M}\r" from is 5, to is 8 and k is 3, so 4 up to 9 is deleted and "abc\r"
            // remains.
            start = k + 1;
            end = to + 1;
        } else {
            // Here the page break follows the text directly, with no paragraph mark between them.
            // The deletion starts at the break and stops before the mark's \r, which then ends the
            // text: "abc\f{M}\r" becomes "abc\r".
            start = k;
        }
    }
    FWord->SetSelection(start, end);
    FWord->PressDelete();
}

// Fills {Var_CalcRisks} of the current copy. The detailed text is built from the scenario's
// building only for non-industrial reports in the detailed mode; every other case goes to
// InsertCalcRisks, where AWithCaption has no effect. The results section asks for captions, the
// appendices do not.
void TGeneralReportBuilder::InsertScenarioCalcRisks(TScenario *AScenario, bool AWithCaption)
{
    if (IsIndustrial() || FReport->RisksDisplayMode != rdDetailed) {
        InsertCalcRisks(AScenario);
        return;
    }
    // The project's figures in the section's form of the text.
    FWord->ReplaceRtfFromUnicodeRtf(QStringLiteral("{Var_CalcRisks}"),
                                    AScenario->Zdanie().BuildRtfReport(AWithCaption, AWithCaption));
}

// Fills the labels of the zone model in the current copy. The presence of the scenario's XML
// decides between figures and the no-data text. AWithCelsius matters only when there are figures.
void TGeneralReportBuilder::FillZoneParameters(TScenario *AScenario, bool AWithCelsius)
{
    const QString model = ScenariosMark(QStringLiteral("TModel3"));
    const QString t0 = ScenariosMark(QStringLiteral("T03"));
    const QString t0c = ScenariosMark(QStringLiteral("T03C"));
    const QString height = ScenariosMark(QStringLiteral("DefaultRoomHr3"));
    if (AScenario->BlockXml() != nullptr) {
        FWord->ReplaceText(model, QString::number(AScenario->TModel()));
        FWord->ReplaceText(t0, ScenariosNumber2(AScenario->T0()));
        // T0 is held in kelvin, so 293.15 is printed as 20 in this label.
        if (AWithCelsius)
            FWord->ReplaceText(t0c, ScenariosNumber2(KelvinToCelsius(AScenario->T0())));
        FWord->ReplaceText(height, ScenariosNumber2(AScenario->DefaultRoomHr()));
        return;
    }
    // Without zone results the values are unknown: each label says so, without the unit the
    // template writes after the number.
    for (const QString &mark :
         {model + QStringLiteral(" с"), t0 + QStringLiteral(" К"), t0c + QStringLiteral(" °С"),
          t0c + QStringLiteral(" °C"), height + QStringLiteral(" м")})
        FWord->ReplaceText(mark, NoDataText());
    // Must come after the loop with the units. Run first, it would consume the bare marks, and the
    // longer strings such as "{Var_T03} К" would no longer be found, leaving a unit behind the
    // no-data text. It catches marks written without a unit.
    for (const QString &mark : {model, t0, t0c, height})
        FWord->ReplaceText(mark, NoDataText());
}

// Fills the marks of one copy for the two scenario lists, InsertScenarioList1 and
// InsertScenarioList34. The mark names are the same in each copy, so a copy has to be filled
// before the next one is inserted, or values of one scenario could land in another's copy.
void TGeneralReportBuilder::FillScenarioList(TScenario *AScenario)
{
    FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioNumber")), QString::number(AScenario->Number()));
    FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioName")), AScenario->Name());
    // The place, the blocked exits and the fire dangers are run together as one paragraph.
    // Trimming removes the space ScenarioFireSiteText leaves when the other two parts are empty,
    // so the full-stop check below looks at the real last character.
    QString first = (ScenarioFireSiteText(AScenario, false) + AScenario->GetBlockTextAsString() +
                     AScenario->GetFireDangerTextAsString())
                        .trimmed();
    if (!first.isEmpty() && !first.endsWith(u'.'))
        first += u'.';
    FWord->ReplaceTextBig(ScenariosMark(QStringLiteral("ScenarioFirst")), first, true, false, false, true);
    if (AScenario->IsGorNagruzkaHard())
        FWord->KeepBlock(QStringLiteral("IsGorNagruzkaHard"));
    else
        FWord->DeleteBlock(QStringLiteral("IsGorNagruzkaHard"));
    FWord->ReplaceTextBig(ScenariosMark(QStringLiteral("ScenarioGorNagruzkaLit")),
                          ScenarioGorNagruzkaText(AScenario), true, false, false, true);
    FWord->ReplaceTextBig(ScenariosMark(QStringLiteral("CalcAreaStr")),
                          FilledOrNoData(ScenarioCalcAreaText(AScenario)), true, false, false, true);
    FWord->ReplaceText(ScenariosMark(QStringLiteral("TypeFireProc")),
                       FilledOrNoData(AScenario->GetGorNagruzkaCaption(false)));
    InsertGorNagruzkaTable(AScenario);
}

// The first copy replaces ScenarioList1; every later one replaces the NextScenario mark carried by
// the copy before it. False means the section was never started, while a chain that breaks off
// midway still returns true.
bool TGeneralReportBuilder::InsertScenarioList1()
{
    const QString name = ScenariosSubTemplate(QStringLiteral("1"));
    const QString next = ScenariosMark(QStringLiteral("NextScenario"));
    if (!InsertScenarioCopy(ScenariosMark(QStringLiteral("ScenarioList1")), name))
        return false;
    TScenarioList &list = FReport->ScenarioList();
    for (int i = 0; i < list.Count(); ++i) {
        FillScenarioList(list[i]);
        // The next copy goes in only after the current one is filled, and only if a scenario is
        // left for it.
        if (i + 1 < list.Count()) {
            if (!InsertScenarioCopy(next, name)) {
                ReportMissingChain(name);
                break;
            }
        } else {
            FWord->ReplaceText(next, QString());
        }
    }
    // Clears the chain mark when the loop did not, as with an empty list, where the first copy is
    // inserted before the count is looked at. After a normal run there is nothing left to replace.
    FWord->ReplaceText(next, QString());
    return true;
}

// The first copy goes to the caller's placeholder, or to the chain mark when none is given; later
// copies go to the chain mark inside the previous copy. Unlike InsertScenarioList1, it inserts
// nothing for an empty list and then returns false.
bool TGeneralReportBuilder::InsertScenarioList34(const QString &APlaceholder)
{
    const QString name = ScenariosSubTemplate(QStringLiteral("34"));
    const QString chain = ScenariosMark(QStringLiteral("ScenarioTemplate34"));
    QString current = APlaceholder.isEmpty() ? chain : APlaceholder;
    bool inserted = false;
    TScenarioList &list = FReport->ScenarioList();
    for (int i = 0; i < list.Count(); ++i) {
        if (!InsertScenarioCopy(current, name)) {
            // A failure on the first pass means the section is not wanted or has no template,
            // which is not worth a message. Only a failure after a copy went in leaves scenarios
            // out.
            if (inserted)
                ReportMissingChain(name);
            break;
        }
        TScenario *s = list[i];
        FillScenarioList(s);
        // The floor plans with the rooms and openings of the zone model.
        InsertSchemaPictures(s, true);
        current = chain;
        inserted = true;
    }
    // current is the original placeholder if nothing was inserted and the chain mark of the last
    // copy otherwise, so one call cleans up both cases.
    FWord->DeleteParagraph(current, false);
    return inserted;
}

// The results section, chained like InsertScenarioList1 but through NextScenario2. The same
// sub-template is nested inside appendix 3, so its heading exists in two variants and each user
// must keep one block and delete the other.
bool TGeneralReportBuilder::InsertScenarioTemplate2()
{
    const QString name = ScenariosSubTemplate(QStringLiteral("2"));
    const QString next = ScenariosMark(QStringLiteral("NextScenario2"));
    if (!InsertScenarioCopy(ScenariosMark(QStringLiteral("ScenarioTemplate2")), name))
        return false;
    TScenarioList &list = FReport->ScenarioList();
    for (int i = 0; i < list.Count(); ++i) {
        TScenario *s = list[i];
        // Here each copy stands on its own and needs its scenario number, so the numbered variant
        // stays. InsertScenarioAppendix3 makes the opposite choice.
        FWord->KeepBlock(QStringLiteral("ShowScenarioNumber"));
        FWord->DeleteBlock(QStringLiteral("NotShowScenarioNumber"));
        FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioNumber2")), QString::number(s->Number()));
        FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioName")), s->Name());
        InsertTableResultForScenario(s);
        InsertScenarioCalcRisks(s, true);
        if (i + 1 < list.Count()) {
            if (!InsertScenarioCopy(next, name)) {
                ReportMissingChain(name);
                break;
            }
        } else {
            FWord->ReplaceText(next, QString());
        }
    }
    FWord->ReplaceText(next, QString());
    return true;
}

// Builds the full appendix of each scenario: fire data, schemes, evacuation, zone results and,
// nested inside it, the results sub-template with the risks. Returns true once the first copy is
// in, even if the user cancels or the chain breaks.
bool TGeneralReportBuilder::InsertScenarioAppendix3()
{
    const QString name = ScenariosSubTemplate(QStringLiteral("3"));
    const QString next = ScenariosMark(QStringLiteral("NextScenario3"));
    if (!InsertScenarioCopy(ScenariosMark(QStringLiteral("ScenarioTemplate3")), name))
        return false;
    TScenarioList &list = FReport->ScenarioList();
    FProgressLevel->BeginItem(100, list.Count());
    // Closes the progress level on every way out of the loop, including a cancel.
    TScopeExit endLevel([this] { FProgressLevel->EndItem(); });
    for (int i = 0; i < list.Count(); ++i) {
        TScenario *s = list[i];
        if (!DoProgress(FProgressLevel->Current(), QStringLiteral("Вставка приложений: ") + s->Name()))
            break;
        const QString number = QString::number(s->Number());
        FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioNumber3")), number);
        FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioName")), s->Name());
        FWord->ReplaceTextBig(ScenariosMark(QStringLiteral("FireSite3")), ScenarioFireSiteText(s, true), true,
                              false, false, true);
        FWord->ReplaceText(ScenariosMark(QStringLiteral("CalcPointCount")),
                           QString::number(s->CalcPointCount()));
        FWord->ReplaceTextBig(ScenariosMark(QStringLiteral("GorNagruzka3")), ScenarioGorNagruzkaText(s), true,
                              false, false, true);
        InsertGorNagruzkaTable(s);
        FillZoneParameters(s, false);
        // The floor plans without their room and opening tables.
        InsertSchemaPictures(s, false);
        InsertEvacuationResults(s);
        // The number is filled again after the schemes and evacuation results have been inserted,
        // so a mark still in the text by then gets its value too.
        FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioNumber3")), number);
        if (FReport->XqReportParams().OFP_q_InAllRooms)
            FWord->DeleteBlock(QStringLiteral("NotOFPqInAllRooms"));
        else
            FWord->KeepBlock(QStringLiteral("NotOFPqInAllRooms"));
        InsertZoneReport(s);

        // The results sub-template has to be in place before its blocks, table and risks can be
        // filled below. If it is not found, only its mark is blanked and the rest of the appendix
        // stays.
        const QString template2 = FindTemplate(ScenariosSubTemplate(QStringLiteral("2")));
        const QString mark2 = ScenariosMark(QStringLiteral("ScenarioTemplate2"));
        if (template2.isEmpty())
            FWord->ReplaceText(mark2, QString());
        else
            FWord->ReplaceFile(mark2, template2);
        // The appendix already carries the scenario number, so the nested results use the variant
        // without it.
        FWord->DeleteBlock(QStringLiteral("ShowScenarioNumber"));
        FWord->KeepBlock(QStringLiteral("NotShowScenarioNumber"));
        InsertTableResultForScenario(s);
        InsertScenarioCalcRisks(s, false);
        // The nested sub-template brings its own chain mark. One copy per appendix is enough, so
        // the mark is blanked instead of being followed.
        FWord->ReplaceText(ScenariosMark(QStringLiteral("NextScenario2")), QString());

        if (i + 1 < list.Count()) {
            if (!InsertScenarioCopy(next, name)) {
                ReportMissingChain(name);
                break;
            }
        } else {
            // Blanking the mark, as the lists do, would leave the page break meant for a further
            // copy.
            RemoveLastChainMark(next);
        }
        FProgressLevel->Increment(1);
    }
    return true;
}

// One mark serves as both the first placeholder and the chain, so each copy carries the place for
// its successor. AWithFireDetails selects between the full description with load, zone parameters
// and plans, and a short list of name, place and number of control points.
bool TGeneralReportBuilder::InsertScenarioList26(bool AWithFireDetails)
{
    const QString name = ScenariosSubTemplate(QStringLiteral("26"));
    const QString chain = ScenariosMark(QStringLiteral("ScenarioTemplate26"));
    if (!InsertScenarioCopy(chain, name))
        return false;
    TScenarioList &list = FReport->ScenarioList();
    FProgressLevel->BeginItem(100, list.Count());
    TScopeExit endLevel([this] { FProgressLevel->EndItem(); });
    for (int i = 0; i < list.Count(); ++i) {
        TScenario *s = list[i];
        if (!DoProgress(FProgressLevel->Current(),
                        QStringLiteral("Вставка перечня рассматриваемых сценариев: ") + s->Name()))
            break;
        const QString number = QString::number(s->Number());
        FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioNumber3")), number);
        FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioName")), s->Name());
        QString site = ScenarioFireSitePlace(s);
        if (site.isEmpty()) {
            site = NoDataText() + u'.';
        } else {
            // The reference to the scheme is written only in the detailed form, because only that
            // form inserts the pictures it points to.
            site += AWithFireDetails ? QStringLiteral(" (см. Схема ") + number + QStringLiteral(".1).")
                                     : QStringLiteral(".");
        }
        FWord->ReplaceTextBig(ScenariosMark(QStringLiteral("FireSite3")), site, true, false, false, true);
        const int points = s->CalcPointCount();
        FWord->ReplaceText(ScenariosMark(QStringLiteral("CalcPointCount")), QString::number(points));
        // The noun is chosen to agree with the count and is in the prepositional case, to follow
        // the preposition in the template's sentence.
        FWord->ReplaceText(
            ScenariosMark(QStringLiteral("CalcPointCountUnit")),
            PluralWord(points, QStringLiteral("контрольной точке"), QStringLiteral("контрольных точках")));
        if (AWithFireDetails) {
            FWord->ReplaceTextBig(ScenariosMark(QStringLiteral("GorNagruzka3")), ScenarioGorNagruzkaText(s),
                                  true, false, false, true);
            InsertGorNagruzkaTable(s);
            // This list shows the temperature in degrees Celsius as well, which appendix 3 does
            // not ask for.
            FillZoneParameters(s, true);
            // The floor plans with the rooms and openings of the zone model.
            InsertSchemaPictures(s, true);
        } else {
            // The list without the details: their paragraphs go, labels and all.
            for (const char *mark : {"GorNagruzka3", "GorNagruzkaTable", "TModel3", "T03", "T03C",
                                     "DefaultRoomHr3", "SchemaPictureXq3"})
                FWord->DeleteParagraph(ScenariosMark(QLatin1String(mark)), false);
        }
        if (i + 1 < list.Count()) {
            if (!InsertScenarioCopy(chain, name)) {
                ReportMissingChain(name);
                break;
            }
        } else {
            FWord->DeleteParagraph(chain, false);
        }
        FProgressLevel->Increment(1);
    }
    return true;
}

// The common loop of appendices 5.1 to 5.4. AIndex 1 selects ScenarioTemplate51.docx and the mark
// {Var_ScenarioTemplate51}, which is both the start and the chain. AFill fills one copy and must
// leave that mark alone, or the next scenario has nowhere to go.
bool TGeneralReportBuilder::InsertAppendix5(int AIndex, const QString &AProgressText,
                                            const std::function<void(TScenario *AScenario)> &AFill)
{
    const QString name = ScenariosSubTemplate(QStringLiteral("5%1").arg(AIndex));
    const QString mark = ScenariosMark(QStringLiteral("ScenarioTemplate5%1").arg(AIndex));
    TScenarioList &list = FReport->ScenarioList();
    FProgressLevel->BeginItem(100, list.Count());
    TScopeExit endLevel([this] { FProgressLevel->EndItem(); });
    bool inserted = false;
    for (int i = 0; i < list.Count(); ++i) {
        if (!InsertScenarioCopy(mark, name)) {
            if (inserted)
                ReportMissingChain(name);
            break;
        }
        inserted = true;
        TScenario *s = list[i];
        // Asked after the copy is in, so a cancel here reports true even for the first scenario.
        if (!DoProgress(FProgressLevel->Current(), AProgressText + s->Name()))
            return inserted;
        FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioName")), s->Name());
        AFill(s);
        FProgressLevel->Increment(1);
    }
    // Removes the mark left by the last copy, or the original placeholder when there are no
    // scenarios.
    FWord->DeleteParagraph(mark, false);
    return inserted;
}

// Shows the limiting fire factor and four sections built from the stored zone results: charts,
// tables, result table and visibility images. All four start empty, and one that stays empty loses
// its paragraph, so a scenario without a model or results still gives a tidy page.
bool TGeneralReportBuilder::InsertAppendix51()
{
    return InsertAppendix5(1, QStringLiteral("Вставка приложений 5.1: "), [this](TScenario *s) {
        const QString minName = ScenariosMark(QStringLiteral("MinParamOFPName"));
        // A point without zone results has no limiting factor: the label then says so.
        const TResultItem *item = s->CalcPointList().FindMinItem();
        FWord->ReplaceText(minName,
                           FilledOrNoData(item ? ParameterOFPToStr(item->MinParamOFP(), true) : QString()));
        // The project's options with this scenario's rooms left out.
        TXqReportParams params = FReport->XqReportParams();
        // Only the local copy of the options is changed, so the report's shared ones keep their
        // own room list. The field is a pointer into the scenario, and the report object gets the
        // address of params, so both must outlive it; the report lives in the inner block below.
        params.RoomsNotInReport = &s->RoomsNotInReport;
        auto section = [this](const QString &AMark, const QString &ARtf) {
            if (ARtf.isEmpty())
                FWord->DeleteParagraph(ScenariosMark(AMark), false);
            else
                FWord->ReplaceRtfText(ScenariosMark(AMark), ARtf, false);
        };
        QString chart, tables, resultTable, vision;
        TFireModel *model = s->FireModel();
        TFMScenario *project = GetScenarioModel();
        if (model != nullptr && project != nullptr) {
            TXqReport report(model, project->GetXqResultFileName(model), &params,
                             quint16(FReport->VersionReport()));
            // The sections are requested only after Prepare succeeds; on failure they all stay
            // empty and are removed.
            if (report.Prepare()) {
                // One buffer serves all the calls. It is copied out only on success, so text from
                // a failed or earlier call cannot reach a section.
                QString text;
                if (report.ResultAvgOfpCharts(text))
                    chart = text;
                if (report.ResultAvgTableList(text))
                    tables = text;
                // Appended rather than assigned: the averaged tables come first and these follow
                // in the same section, and either may be missing.
                if (report.ResultOfpTableList(text))
                    tables += text;
                if (report.ResultReportItemTable(text))
                    resultTable =
                        RtfParagraph(QStringLiteral("Таблица результатов\\par"), QStringLiteral("qc\\b"),
                                     QStringLiteral("f1"), QStringLiteral("fs28")) +
                        RtfEmptyLine() + text + RtfEmptyLine();
                if (report.ResultVisionOfpImages(text))
                    vision = text;
            }
        }
        section(QStringLiteral("XqChartAvgOfp"), chart);
        section(QStringLiteral("XqTableAvgOfp"), tables);
        section(QStringLiteral("XqTableResultOfp"), resultTable);
        section(QStringLiteral("XqVisionOfp"), vision);
    });
}

// Describes the evacuation of each scenario in the user's words, then adds the tables of the
// evacuation model. InsertEvacuationResults asserts a fire model, so each scenario needs one here.
bool TGeneralReportBuilder::InsertAppendix52()
{
    return InsertAppendix5(2, QStringLiteral("Вставка приложений 5.2: "), [this](TScenario *s) {
        FWord->MoveToStart();
        FWord->ReplaceTextBig(ScenariosMark(QStringLiteral("ScenarioEvacDescription")),
                              s->ScenarioEvacDescription, false, false, false, false);
        const QString cond = s->ScenarioEvacCond.trimmed();
        if (cond.isEmpty()) {
            // The block and the mark inside it share a name. An empty or blank condition removes
            // the whole block with its fixed text; otherwise the block is kept first and its mark
            // filled afterwards.
            FWord->DeleteBlock(QStringLiteral("ScenarioEvacCond"));
        } else {
            FWord->KeepBlock(QStringLiteral("ScenarioEvacCond"));
            FWord->ReplaceTextBig(ScenariosMark(QStringLiteral("ScenarioEvacCond")), cond, false, false,
                                  false, false);
        }
        const QString descriptionRtf = ScenariosMark(QStringLiteral("ScenarioEvacDescriptionRtf"));
        // The formatted description is independent of the plain one above. When empty, only its
        // mark is blanked and the paragraph stays.
        if (s->ScenarioEvacDescriptionRtf.isEmpty())
            FWord->ReplaceText(descriptionRtf, QString());
        else
            FWord->ReplaceRtf(descriptionRtf, RtfEncode(s->ScenarioEvacDescriptionRtf));
        InsertEvacuationResults(s);
    });
}

// Four independent pieces: result table, number of people not evacuated, evacuation probability
// text and a note. Each is inserted if available and otherwise loses its paragraph. IsF11F13F14
// selects the extended form of the table and is also the condition for the number.
bool TGeneralReportBuilder::InsertAppendix53()
{
    return InsertAppendix5(3, QStringLiteral("Вставка приложений 5.3: "), [this](TScenario *s) {
        const bool ext = FReport->IsF11F13F14();
        const QString tableMark = ScenariosMark(QStringLiteral("TableResultForScenario"));
        QString rtf;
        // The insertion already joins the paragraph after the table, as the backspace after it would.
        if (TableResultForScenarioRtf(s, rtf, ext))
            FWord->ReplaceRtfText(tableMark, rtf, true);
        else
            FWord->DeleteParagraph(tableMark, false);
        const QString neevac = ScenariosMark(QStringLiteral("NeevacCount"));
        if (ext)
            FWord->ReplaceRtfText(neevac,
                                  QStringLiteral("Общее количество неэвакуировавшихся: ") +
                                      QString::number(s->Zdanie().FNneev) + QStringLiteral("\\par"),
                                  true);
        else
            FWord->DeleteParagraph(neevac, false);
        const QString pe = ScenariosMark(QStringLiteral("Pe"));
        // Success with an empty text is treated like failure, so no empty insertion is made.
        if (s->Zdanie().PeReport(rtf) && !rtf.isEmpty())
            FWord->ReplaceRtfText(pe, rtf, true);
        else
            FWord->DeleteParagraph(pe, false);
        const QString note = ScenariosMark(QStringLiteral("TableResultForScenarioNote"));
        if (StartEvacNoteRtf(s, rtf))
            FWord->ReplaceRtfText(note, rtf, true);
        else
            FWord->DeleteParagraph(note, false);
    });
}

// The risk calculation alone, without captions, through the same routine as the results section
// and appendix 3.
bool TGeneralReportBuilder::InsertAppendix54()
{
    return InsertAppendix5(4, QStringLiteral("Вставка приложений 5.4: "),
                           [this](TScenario *s) { InsertScenarioCalcRisks(s, false); });
}

// Fills the table of the fire load for the lists and for appendix 3. It needs the scenario's XML
// and a model with a non-null Ovindra; lacking any of these, or if the table cannot be built, the
// mark's paragraph is removed.
void TGeneralReportBuilder::InsertGorNagruzkaTable(TScenario *AScenario)
{
    const QString mark = ScenariosMark(QStringLiteral("GorNagruzkaTable"));
    pugi::xml_document *block = AScenario->BlockXml();
    TFireModel *model = AScenario->FireModel();
    QString rtf;
    if (block != nullptr && model != nullptr && model->Ovindra() != nullptr) {
        const pugi::xml_node table =
            XmlChild(XmlChild(XmlChild(block->document_element(), "SourceData"), "Gor"), "GorTable");
        double fpMax = 0;
        // An absent or unreadable area goes into the table as 0, unlike ScenarioCalcAreaText,
        // which reads the same attribute but then gives no text.
        if (!XmlTextToReal(XmlAttr(table, "FpMaxFact").value(), fpMax))
            fpMax = 0;
        // The cast gives the null the type TZoneMath, choosing that constructor instead of the one
        // appendix 5.1 calls with a result file name. The table comes from source data, so no zone
        // results are passed.
        TXqReport report(model, static_cast<TZoneMath *>(nullptr), &FReport->XqReportParams(),
                         quint16(FReport->VersionReport()));
        // Discards whatever a failed call may have written, so the check below sees a plain empty
        // string.
        if (!report.SourceGoreniaTable(rtf, fpMax, false))
            rtf.clear();
    }
    if (rtf.isEmpty())
        FWord->DeleteParagraph(mark, false);
    else
        FWord->ReplaceRtfText(mark, rtf, false);
}

// Fills the evacuation part of the current copy for appendices 3 and 5.2: tables, number of
// people, mobility groups and the congestion wording. All of it is read from the one report object
// of the scenario. A scenario without a fire model is a caller's error.
void TGeneralReportBuilder::InsertEvacuationResults(TScenario *AScenario)
{
    TFireModel *model = AScenario->FireModel();
    QV_ASSERT(model != nullptr, "InsertEvacuationResults: no fire model");
    TYVReportCommon *report = GetYVReport(AScenario);
    QByteArray stream;
    report->Generate(stream, true);
    const QString tables = ScenariosMark(QStringLiteral("EvacTableListYv"));
    if (stream.isEmpty())
        FWord->ReplaceText(tables, QString());
    else
        FWord->ReplaceRtf(tables, stream);
    const int persons = report->PersonCountTotal();
    FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioPersonCount")), QString::number(persons));
    // Both word forms begin with a space, which separates them from the number when the two marks
    // stand side by side in the template.
    FWord->ReplaceText(ScenariosMark(QStringLiteral("ScenarioPersonCountUnit")),
                       PluralWord(persons, QStringLiteral(" человека"), QStringLiteral(" человек")));
    const QString groups = ScenariosMark(QStringLiteral("ScenarioMMPersonCount"));
    QString rtf;
    if (report->SourcePersonCountMMGroup(rtf) && !rtf.isEmpty())
        FWord->ReplaceRtfText(groups, rtf, true);
    else
        FWord->ReplaceText(groups, QString());
    // The template holds both wordings, and exactly one of the two blocks survives.
    if (report->MaxCongestionTimeFit()) {
        FWord->DeleteBlock(QStringLiteral("NotMaxCongestionTimeFit"));
        FWord->KeepBlock(QStringLiteral("MaxCongestionTimeFit"));
    } else {
        FWord->DeleteBlock(QStringLiteral("MaxCongestionTimeFit"));
        FWord->KeepBlock(QStringLiteral("NotMaxCongestionTimeFit"));
    }
}
