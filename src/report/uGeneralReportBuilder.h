#pragma once
// The summary report of an assessment project: a DOCX filled from the program's templates (title
// page, signatories, the body of the project's risk method, closing blocks, table of contents and
// page header), with weighted nested progress, cancel and error reporting, and the background run
// that drives it off the GUI thread.
#include "base/RtfColumnFit.h"
#include "report/TempUtils.h"
#include "risk/uGeneralProject.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTemporaryDir;
class TBackgroundRun;
class TFMScenario;
class TRunControl;
class TGeneralReportBuilder;
class TWordReport;

// One node of a tree of weighted progress levels. Its own progress is a percent (0..100), 999 once
// finished; children add theirs, each counted by its weight (Total) in its parent.
class TProgressLevel {
public:
    // A total above 100 counts as 100.
    explicit TProgressLevel(int ATotal);
    ~TProgressLevel();
    TProgressLevel(const TProgressLevel &) = delete;
    TProgressLevel &operator=(const TProgressLevel &) = delete;

    void Clear();
    // Opens a child level at the deepest open place. ACountLocal steps make 100 % for Increment;
    // -1: the increments are percents already.
    bool BeginItem(int ATotalItem, int ACountLocal);
    // Finishes the deepest open level.
    bool EndItem();
    // Advances the deepest open level, capped at 100 %.
    void Increment(int AValue);
    bool IsComplete() const { return FCurrentLocal > 100; }
    // This level's progress in its parent's units (0..100), halves to even.
    int Current() const;
    int Total() const { return FTotal; }

private:
    // The last child while it is still open, else nullptr.
    TProgressLevel *OpenChild() const;

    int FTotal;
    int FCountLocal = -1;
    int FCurrentLocal = 0;
    std::vector<std::unique_ptr<TProgressLevel>> FItems;
};

// A parameter of the total-risk table: the values of one scenario (AInd, 0-based, of the project's
// scenario list) by "TOTALRISKTAB_*" name.
class TTempParamRep : public TTempParam<TGeneralProject> {
public:
    using TTempParam<TGeneralProject>::TTempParam;
    // False outside the scenario list, and for "VAR_CALCRISKS" in the pivot layout; an unknown name
    // is an empty text and 0.
    bool GetValue(const QString &AName, int AInd, QString &AText, double &AValue) override;
    // A number of 0 is "0" whatever its mask: a risk of nothing is no mantissa with a power of ten.
    bool WriteValue(const TWordCell &ACell, const QString &AText, double AValue) override;
};

// Progress of a generation: 0..99 while working, 100 at the end, -1 on an error (AStateStr is then
// the error text). It only watches: a generation is stopped through its run control. Called on the
// thread that runs Generate.
using TProgressEvent =
    std::function<void(TGeneralReportBuilder *ASender, int AProgress, const QString &AStateStr)>;

// Builds the summary report of one assessment project. Generate runs on one thread at a time (the
// report run's worker); the document exists only inside Generate and never leaves that thread.
// Generate reads the project and changes nothing of it: the figures it prints that are worked out
// from the inputs are brought up to date before, on the GUI thread (PrepareFigures). Its messages
// and the opening of the finished document are made on the GUI thread.
class TGeneralReportBuilder {
public:
    // Result tables and floor/room sections.
    // The result table of the scenario's points at "{Var_TableResultForScenario}", with the count of
    // persons not evacuated and the note on the start of evacuation.
    void InsertTableResultForScenario(TScenario *AScenario);
    // The same table as an RTF fragment for the appendix; false without points.
    bool TableResultForScenarioRtf(TScenario *AScenario, QString &ARtf, bool AIsF11F13F14);
    // How the start of evacuation of the first checked point was obtained; false without a note.
    bool StartEvacNoteRtf(TScenario *AScenario, QString &ARtf);
    // The risks of the scenarios with the maximum formula; false without scenarios.
    bool ScenarioTotalTableRtf(QString &ARtf);
    void InsertRiskValue();
    void InsertCalcRisks(TScenario *AScenario);
    // One data row of the result table (the first value bold) written in code page 1251.
    static void WriteResultRow6(const QString &A1, const QString &A2, const QString &A3, const QString &A4,
                                const QString &A5, const QString &A6, QByteArray &S);
    static void WriteResultRow7(const QString &A1, const QString &A2, const QString &A3, const QString &A4,
                                const QString &A5, const QString &A6, const QString &A7, QByteArray &S);
    // Column widths of a table: the given ones, mended where a word or a number would be split in
    // its cell or the table would pass the page margin (base/RtfColumnFit.h).
    using TColumnFit = TRtfColumnFit;
    // ANarrowMargins: the cells may take narrow margins (an RTF table's rows set them).
    static TColumnFit MendColumns(const std::vector<int> &AWidths, const QStringList &AHeaders,
                                  const std::vector<QStringList> &ACells, int AHalfPoints = 24,
                                  int AMaxWidth = RtfPageTextWidth, bool ANarrowMargins = true)
    {
        return MendRtfColumns(AWidths, AHeaders, ACells, AHalfPoints, AMaxWidth, RtfCellMargins, {},
                              ANarrowMargins ? 2 * RtfNarrowCellGap : RtfCellMargins);
    }
    static int TextWidthEstimate(const QString &AText, int AHalfPoints, bool ABold)
    {
        return RtfTextWidthEstimate(AText, AHalfPoints, ABold);
    }
    static constexpr int CellMargins = RtfCellMargins;
    // The right edges of the cells of the scenario's result table (its header's, unless a word or
    // a number of ARows would be split or the table would pass the margin) and its text size.
    struct TRtfTableEdges {
        QList<int> Edges;
        int HalfPoints = 24;
        int Gap = 108; // the cells' margin of each side
    };
    static TRtfTableEdges ResultTableEdges(bool AExt, const std::vector<QStringList> &ARows);
    // The width of the text of the shipped templates (A4 with margins of 30 and 15 mm), in twips.
    static constexpr int TemplateTextWidth = 9355;
    static QList<quint8> WidthPercents(const std::vector<int> &AWidths) { return RtfWidthPercents(AWidths); }
    // The scenario's points in the order of their names; the scenario's own list is left as it is.
    static std::vector<TResultItem *> PointsByName(const TScenario *AScenario);
    // The scenario's evacuation report with its person counts, made once for the builder's life:
    // the individual-flow report when the model has no flow network, else the flow report.
    class TYVReportCommon *GetYVReport(TScenario *AScenario);
    // The largest count of each mobility group over the scenarios as report lines; M4 when group 4
    // has persons; the largest count of persons of limited mobility. False without lines.
    bool InsertPersonCount21(QString &AText, bool &AIsM4, int &AMaxMGN);
    // The scenarios' model names (or model numbers while a name is the default one) joined by ", ".
    QString ScenarioNamesText(const QList<TScenario *> &AScenarios) const;
    // The rooms of a floor taken into the scenario's calculation (every room of the floor on the
    // base model's plan without a scenario) as an RTF table fragment; with AIsPersons the persons of
    // each room by scenario, scenarios that agree sharing a row. False and empty without rooms.
    bool RoomTableRtf(QString &ARtf, int AFloorIndex, TScenario *AScenario, bool AIsHall, bool AIsPersons);
    // The plans of the floors that the scenario calculates and that hold a point or the fire room,
    // at "{Var_SchemaPictureXq3}", with their room and opening tables when asked; false without
    // the placeholder.
    bool InsertSchemaPictures(TScenario *AScenario, bool AWithTables);
    // The zone-model report of the scenario's run at "{Var_ZoneReport3}"; empty without results.
    void InsertZoneReport(TScenario *AScenario);
    // The picture of an image block, put before "{Var_RoomProemSizeRtf}", which stays for the next.
    void InsertBlockPicture(TBlockXml *ABlock);

private:
    std::map<const TScenario *, std::shared_ptr<TYVReportCommon>> FYVReportList;

public:
    explicit TGeneralReportBuilder(TGeneralProject *AReport);
    virtual ~TGeneralReportBuilder();
    TGeneralReportBuilder(const TGeneralReportBuilder &) = delete;
    TGeneralReportBuilder &operator=(const TGeneralReportBuilder &) = delete;

    // Builds the report and opens it. Errors end as progress -1 with their text, never as an
    // exception; a generation that fails or is stopped writes no report. The document is written
    // beside the report under a name of its own and takes the report's name only when it is
    // complete and holds no template field. Each report goes into AControl (the percent as
    // Iteration of 100, the text; -1 and 100 with the matching status), and a stop asked of it
    // skips the remaining steps. Without a control the generation has one of its own that nobody
    // stops.
    void Generate();
    void Generate(TRunControl &AControl);
    // Works out the figures the report prints from the project's inputs, in the project: the risks
    // of the scenarios (or the industrial risk), and the evacuation times of the scenarios' flow
    // networks (a network with errors is told about). GUI thread, before Generate, which prints the
    // project's figures as they stand. A failure of the calculation is the next generation's
    // error, reported where its body starts.
    void PrepareFigures();

    TProgressEvent OnProgress;
    // Folder searched before the compiled-in templates; empty: "templates" beside the program.
    QString TemplateFolder;
    // The compiled-in template set searched after it; empty: none.
    QString BuiltInTemplateFolder = QStringLiteral(":/templates/");
    // Where the finished document is written; empty: a new name beside the project file.
    QString ReportFileName;
    // Opens the written document (on the GUI thread); empty: the desktop's program.
    std::function<void(const QString &AFileName)> OnOpenReport;
    // The contents' page numbers from a layout of the written report by LibreOffice, where it is
    // installed (headless, a private profile, at most ContentsPassSeconds), before the report is
    // opened; Word still updates the contents on opening. Without LibreOffice, or when the pass fails
    // or runs out of time, the report stays as written and only Word shows the page numbers.
    bool WithContentsPages = false;
    int ContentsPassSeconds = 90;
    // The LibreOffice program; empty: "soffice" on the search path.
    QString LibreOfficeProgram;
    // The pass itself over a written report; the number of contents entries that got their page.
    int PaginateContents(const QString &AFileName) const;

    // The template fields ("{Var_...}", "{If_...}") a document's text still holds, each once.
    static QStringList TemplateMarksLeft(const QString &AText);

    // The inputs left empty that the report of the project would print, by the names the user
    // knows them by; the report shows each as NoDataText().
    static QStringList EmptyPrintedInputs(const TGeneralProject &AReport);
    static QString NoDataText() { return QStringLiteral("нет данных"); }
    // AValue, or NoDataText() when it is blank.
    static QString FilledOrNoData(const QString &AValue);

    // Template names by the project's report version and risk method.
    static QString TemplateName(bool AIndustrial, int AVersion);
    static QString TitleTemplateName(int AVersion);
    QString GetTemplateName() const;
    QString GetTitleTemplateName() const;
    // The template as a file on disk (a compiled-in one is copied into the run's temporary
    // folder); empty when there is none. Sub-templates are looked up here too, never relative to
    // the main template, which may be such a copy.
    QString FindTemplate(const QString &AName);

    // Reports progress into the run's control and to OnProgress (100 goes out as 99, above 100 as
    // 100); false when the control was asked to stop, which holds for the rest of the generation.
    // Outside Generate there is no control: it reports to OnProgress alone and never stops.
    bool DoProgress(int AProgress, const QString &AStateStr);
    bool IsIndustrial() const { return FReport->IsPromRisks(); }
    TFMScenario *GetScenarioModel() const { return FReport->ScenarioModel(); }
    TGeneralProject *Report() const { return FReport; }
    // The document being filled; nullptr outside Generate.
    TWordReport *Word() const { return FWord.get(); }
    TProgressLevel &ProgressLevel() const { return *FProgressLevel; }

    // Steps of Generate over Word(), public for the report bodies.
    // Puts the title page in place of "{Var_Title}"; false (the mark removed) without a title template.
    bool InsertTitle();
    void InsertSignatories();
    // The project's page header into the first section's header.
    void InsertPageHeader();
    // The summary table of risks by scenario in the pivot layout: the template table holding
    // "{TOTALRISKTAB_" is widened to one column per scenario, at most 5 scenarios per piece, each
    // further piece a copy on a new page. In the detailed layout the block "ShowTotalRiskTab" goes.
    void InsertTotalRiskTable();

protected:
    // The bodies of the two risk methods.
    virtual void FillPublicBuildingReport();
    virtual void FillIndustrialReport();
    // A message to the user, shown on the GUI thread while the generation waits; dropped when the
    // run is going away.
    void ShowMessage(const QString &AText);
    // The calculation error of PrepareFigures as an exception; nothing after a calculation that
    // went through.
    void ThrowFiguresError() const;

private:
    // Generate over FControl.
    void RunGeneration();
    // Runs AFunction on the GUI thread, waiting for it.
    void OnGuiThread(const std::function<void()> &AFunction);
    // The steps after the template was opened, up to opening the finished document.
    void FillDocument();
    QString DefaultReportFileName() const;
    void OpenReport();

    TGeneralProject *FReport;        // not owned
    TRunControl *FControl = nullptr; // of the generation going on
    std::unique_ptr<TWordReport> FWord;
    std::unique_ptr<TProgressLevel> FProgressLevel;
    std::unique_ptr<QTemporaryDir> FRunDir; // compiled-in templates of one run
    bool FErrorSent = false;
    QString FFiguresError; // of PrepareFigures, for the next generation
    QString FPageHeader;   // written into the saved document
    bool FPageHeaderSet = false;

    // Industrial report tables and texts.
public:
    // The tables are built cell by cell at their placeholders; a missing placeholder leaves the
    // table out. The way of the risk calculation is the project's CalcWayPromRisk.
    // False (the placeholder removed) unless the fire frequency comes from the rooms.
    bool InsertRoomFireFrequencyTable();
    void InsertGroupInRoomHoursTable();
    // At the selection; only with more than one group.
    void InsertGroupPostTable();
    void InsertRiskTableByScenario();
    void InsertPivotRiskTable();
    void InsertPromRiskIndivTable();
    // Texts at "{Var_PostList}" (with the groups-and-posts table after it), "{Var_GroupAndScenario}",
    // "{Var_IndivRiskForPost}", "{Var_QCalc}" (gone for way 1), "{Var_RoomAndScenario}".
    void InsertPostList();
    void InsertGroupAndScenario();
    void InsertIndivRiskForPost();
    void InsertQCalc();
    void InsertRoomAndScenario();
    // The fire rooms of the scenarios with their fire frequencies as an RTF table (a fragment, for a
    // document with 1.5 spacing); false and empty without a scenario that has a fire room.
    bool ScenarioFireFrequencyTableRtf(QString &ARtf);
    // The building's risk derivation at "{Var_PromRisksBuildingCalc}"; industrial method only.
    void InsertPromRisksBuildingCalc();

    // Scenario sections and appendices.
public:
    // Sections repeated once per scenario: a sub-template goes to a start placeholder, every copy
    // carries the placeholder of the next copy, and the last one is removed. Placeholders are
    // filled by replace-all, which reaches only the copy in hand. A copy without its continuation
    // mark ends the section with a progress message naming the sub-template.
    // False when "{Var_ScenarioList1}" is not in the document.
    bool InsertScenarioList1();
    // At APlaceholder (empty: "{Var_ScenarioTemplate34}"); true when at least one copy went in.
    bool InsertScenarioList34(const QString &APlaceholder = QString());
    bool InsertScenarioTemplate2();
    // The older appendix layout; false when "{Var_ScenarioTemplate3}" is not in the document.
    bool InsertScenarioAppendix3();
    bool InsertScenarioList26(bool AWithFireDetails);
    // Appendices 5.1 to 5.4; true when at least one copy went in.
    bool InsertAppendix51();
    bool InsertAppendix52();
    bool InsertAppendix53();
    bool InsertAppendix54();
    // The scenario's combustible-load table at "{Var_GorNagruzkaTable}", its paragraphs deleted
    // without zone results.
    void InsertGorNagruzkaTable(TScenario *AScenario);
    // The evacuation report of the scenario, its person counts and its congestion blocks.
    void InsertEvacuationResults(TScenario *AScenario);
    // Where the fire starts: the user's description with the fire room, or the fire room alone;
    // empty when neither is known.
    static QString ScenarioFireSitePlace(const TScenario *AScenario);
    // The calculation area: the user's text, else the largest fire area the zone run reached
    // ("14,66 кв.м"); empty when neither is known.
    static QString ScenarioCalcAreaText(const TScenario *AScenario);
    // The fire-site sentence: the lists ("см. Схему") or the appendix form ("см. Схема").
    static QString ScenarioFireSiteText(const TScenario *AScenario, bool AAppendixForm);
    // The combustible load with its literature.
    static QString ScenarioGorNagruzkaText(const TScenario *AScenario);

private:
    // The sub-template at the first APlaceholder; false when the placeholder is not there (a
    // missing file deletes the placeholder's paragraphs).
    bool InsertScenarioCopy(const QString &APlaceholder, const QString &ATemplateName);
    void ReportMissingChain(const QString &ATemplateName);
    // The marks shared by lists 1 and 34.
    void FillScenarioList(TScenario *AScenario);
    // The zone model's kind, initial temperature (also in °C when asked) and working-zone height,
    // or "нет данных" for each when the scenario has no zone results.
    void FillZoneParameters(TScenario *AScenario, bool AWithCelsius);
    // The loop of appendices 5.1 to 5.4 around the appendix's own fills.
    bool InsertAppendix5(int AIndex, const QString &AProgressText,
                         const std::function<void(TScenario *AScenario)> &AFill);
    // The chain mark of the last copy with the page break before it.
    void RemoveLastChainMark(const QString &AMark);
    // "{Var_CalcRisks}" with the public-building risk text in the section's form: with its caption
    // naming the scenario, or without a caption.
    void InsertScenarioCalcRisks(TScenario *AScenario, bool AWithCaption);
    // Public-building report body.
public:
    // Steps shared by both bodies.
    // ConditionTrue, ConditionFalse or ConditionTrueLowRisk by the largest risk (above 1E-6 it
    // fails) and, for a public building, by the evacuation condition.
    void InsertConditionBlocks();
    // Conclusion number and object names.
    void InsertObjectNames();
    // The object's name in the genitive as a sentence takes it: the user's genitive form, else the
    // nominative name after "объекта защиты", else "объекта защиты" alone, never "нет данных".
    static QString ObjectNameInSentence(const TGeneralProject &AReport);
    // The RTF text at every occurrence of the placeholder; an empty text deletes its paragraphs.
    void ReplaceRtfOrDeleteParagraph(const QString &APlaceholder, const QString &ARtf);
    // The RTF text at the placeholder and the block kept while the text is not empty.
    void InsertRtfWithBlock(const QString &APlaceholder, const QString &ARtf, const QString &ABlock);
    // The largest person count and the blocks of persons of limited mobility.
    void InsertMaxPersonCount();
    // The combustible loads of the floors at "{Var_GorNagruzkaTable}".
    void InsertCombustibleLoadTable();
    QByteArray CombustibleLoadTableRtf() const;
    // The floors of the base model with their pictures and room tables (and opening sizes) at
    // every occurrence of the placeholder; false when it is absent.
    bool InsertFloorPlans(const QString &APlaceholder, bool AWithSizes);
    void InsertRoomSizesAndAttachments();
    // One copy of "AttachTemplate.docx" per attachment of the kind, from the placeholder on; the
    // placeholder's paragraph goes at the end. True when an attachment was inserted.
    bool InsertAttachList(const QString &APlaceholder, int AKind);

    // Public-building steps.
    void InsertFireFrequency();
    // The sentence on the fire frequency of the scenario, APrefix its first words.
    QString FireFrequencyText(TScenario *AScenario, const QString &APrefix) const;
    void InsertCoefficientsByScenario();
    void InsertProtectionCoefficients(TScenario *AScenario);
    void InsertStartEvacTime();
    static QString StartEvacTimeText(double AMinutes);
    void InsertKpzFormulas();
    // The numbered list of the calculation bases as an RTF document; empty without a basis.
    QString BuildBasisCalcText() const;
    bool HasBasisCalcText() const;
    // The fixed list of calculation bases that the project's indexes point into.
    static const QStringList &BasisCalcTexts();

    // Industrial report body.
public:
    // CalcWay1/2/3/23 kept or deleted by the project's way of the industrial risk calculation.
    void InsertCalcWayBlocks();
    // The protection systems of each room with the two D columns (fire room and other room) as an
    // RTF table; false (ARtf empty) when no system counts or there is no room.
    bool BuildFireSafetySystemsRtfTable(QString &ARtf);
    // The same table without D as a document table at "{Var_FireSafetySystemsTable}".
    void InsertFireSafetySystemsWordTable();

private:
    // The steps of the industrial body; false once a stop was asked for.
    bool IndBodyFill();
    void IndBodyInsertRtfSections();
    // A gate: the level advanced by AStep, then the progress with the text.
    bool IndBodyGate(int AStep, const QString &AText);
};

// Runs a builder's Generate on a background run. The figures are prepared on the GUI thread when
// the run starts; progress and stop go through the run's control: the builder reports into it and
// reads its stop after each report, and its messages and the opening of the finished document are
// made on the GUI thread while the worker waits. The builder and the project must not be touched
// while a run goes on. GUI thread, except Stop and the snapshot (any thread).
class TGeneralReportRun : public QObject {
    Q_OBJECT
public:
    explicit TGeneralReportRun(TGeneralReportBuilder &ABuilder, QObject *AParent = nullptr);
    // A running generation is asked to stop and waited for; its message boxes are then dropped.
    ~TGeneralReportRun() override;

    // False when a run is still going on.
    bool Start();
    void Stop();
    bool StopRequested() const;
    bool IsRunning() const;
    int Progress() const;
    QString StateText() const;

signals:
    void ProgressChanged();
    // The builder's last report: 100 or -1 with the error text.
    void Finished(int AProgress, const QString &AText);

private:
    void RunEnded(bool ASuccess, const QString &AError);

    TGeneralReportBuilder &FBuilder;
    std::unique_ptr<TBackgroundRun> FRun; // one per generation
};
