#pragma once
// The summary report dialog: the user completes the assessment document for the report (object
// data, text sections, responsible persons, industrial inputs, report options, one page per
// scenario), looks at the total risk and runs the report builder on a worker while the dialog
// shows its progress. Closing writes the assessment file. GUI thread only.
#include "risk/ui/frScenario.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class TCombustibleLoadFrame;
class TFMScenario;
class TFireProtectionSystemsForm;
class TGeneralProject;
class TGeneralReportBuilder;
class TGeneralReportRun;
class TGroupInRoomFrame;
class TGroupPostFrame;
class TIsmReportParamsForm;
class TRadioGroup;
class TXqReportParamsForm;
class TYvReportParamsForm;

// The text sections that "Изменить" buttons edit.
enum TGrTextSection {
    gtsObjectDescription,
    gtsFireSafetySystems,
    gtsDocRetreat,
    gtsComplexEvents,
    gtsTarget,
    gtsTasks,
    gtsPersonsInfo,
    gtsFireHazard,
    gtsCount
};

class TfrmGeneralReport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGeneralReport(QWidget *AParent = nullptr);
    ~TfrmGeneralReport() override;

    // Shows the dialog modally over the document (closing writes the assessment file); true when
    // what the assessment stores changed from what the dialog showed, false when it was only
    // looked at.
    static bool OpenModal(TGeneralProject *AReport, QWidget *AParent = nullptr);
    void SetupReport(TGeneralProject *AReport);
    // Widens the window to its pages' widest content (within the screen).
    void FitWidthToContent();
    void LoadFromReport();
    // False when a page refused a field (the user was told which).
    bool SaveToReport();
    // SaveToReport with its error shown in a message box; false when it failed.
    bool StoreEdits();
    // The typed plain texts (the window's multi-line fields, its scenario pages' among them) that
    // the assessment file would not read back: the first is named in a box, shown and focused, its
    // text kept for the user to shorten; false then, and nothing may be stored.
    bool CheckPlainTexts();

    // The checks before a report or the total risk; false after the message of the first failure.
    bool CheckCanGenerate();
    // "Создать отчет": returns at once, the builder runs on a worker.
    void CreateReport();
    // "Прервать построение отчета".
    void StopReport();
    bool IsGenerating() const;
    // "Значение риска": calculates the risk and shows RiskValueHtml.
    void ShowRiskValue();
    // The total-risk text of the last calculation.
    QString RiskValueHtml() const;
    // AText in green for a risk within the limit of 1E-6 (with the risk code's tolerance), else red.
    static QString RiskValueColoured(double AValue, const QString &AText);
    // A risk value as the risk window shows it: "0" for none, else "1,5 * 10<sup>-6</sup>".
    static QString RiskHtmlValue(double AValue);
    // Beside a risk whose inputs are incomplete: unconfirmed, or above the norm all the same.
    static QString GapsNote(bool AExceeds);
    // "Применить для всех сценариев".
    void ApplyForAllScenarios();
    void EditTextSection(TGrTextSection ASection);
    void EditBasisCalc();
    void ShowHint(int AHint); // a TGrHint
    void DeleteFullModelFiles();
    void AddFullModelFile();

    TGeneralProject *Report() const { return FReport; }
    TGeneralReportBuilder *ReportBuilder() const { return FReportBuilder.get(); }
    const TScenarioFrameList &ScenarioFrameList() const { return FScenarioFrameList; }
    const TTabList &ScenarioTabList() const { return FScenarioTabList; }
    TFireProtectionSystemsForm *FireProtectionSystemsForm() const { return FFireProtectionSystemsForm; }
    TXqReportParamsForm *XqReportParamsForm() const { return FXqReportParamsForm; }
    // Whether a text section holds text (its button is then green).
    bool TextSectionFilled(TGrTextSection ASection) const;

    // ---- controls ----
    QStackedWidget *pcGeneral;
    QWidget *tsGeneral, *tsProgress;
    QLabel *lblProgress;
    QProgressBar *pbMain;
    QPushButton *btnStop;
    QTabWidget *pcMain;
    QWidget *tsCommon, *tsMainScenario, *tsFireFrequency, *tsReportParams;
    TRadioGroup *RBFClass;
    QTabWidget *pcCommon;
    QWidget *tsObjectData, *tsResponsible;
    QLineEdit *edConclusionNumber;
    QPlainTextEdit *mmoObjectName, *mmoObjectNameRod;
    QWidget *pnlWorkTime;
    QTimeEdit *teFrom, *teTo;
    QCheckBox *chkRoundTheClock;
    QSpinBox *seYear;
    QLineEdit *edHeaderColontitul;
    QPushButton *btnBasisCalc;
    QLineEdit *edBasisCalcTextExt;
    QPushButton *btnTextSection[gtsCount];
    QLabel *lblTextSection[gtsCount];
    QPushButton *btnHint[4];
    QLineEdit *edT01Org, *edT01Dol, *edT01fio;
    QLineEdit *edT02Org, *edT02Dol, *edT02fio;
    QLineEdit *edT03dol[3], *edT03fio[3];
    QTabWidget *pcSourceData;
    QWidget *tsSourceData, *tsFireProtectionSystems, *tsGroupPostMain, *tsGroupInRoom;
    QListWidget *lbFullModelList;
    QPushButton *btnAddFullModel, *btnDeleteFullModel;
    TCombustibleLoadFrame *frCombustibleLoad;
    TGroupPostFrame *frGroupPost;
    TGroupInRoomFrame *frGroupInRoom;
    QLabel *pnWarningHint;
    TRadioGroup *rgCalcTypePromRisk;
    QPushButton *btnCalcWayHint;
    QWidget *pnlFireFrequency;
    TRadioGroup *rgFireFrequency;
    QGroupBox *grpFireFreqByArea;
    TRadioGroup *rgRoomType;
    QDoubleSpinBox *edFireFreqArea;
    QCheckBox *chkHaveInfoAboutPersonInRoom;
    QGroupBox *grpCommonParams;
    QComboBox *cbVersion;
    TRadioGroup *rgRisksDisplayMode;
    QCheckBox *chkIsShowPersonCountColumn;
    QGroupBox *grpXqReportParams, *grpEvacReportParams;
    QWidget *tlbScenario;
    QPushButton *btnApplyForAll;
    QPushButton *btnClose, *btnRiskValue, *btnCreateReport;

protected:
    // Every way of closing ends here: the question during a generation, then the assessment file.
    void done(int AResult) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Page building (fGeneralReportPages.cpp).
    void BuildPages();
    QWidget *BuildCommonPage();
    QWidget *BuildObjectDataPage();
    QWidget *BuildResponsiblePage();
    QWidget *BuildSourceDataPage();
    QWidget *BuildFireFrequencyPage();
    QWidget *BuildReportParamsPage();
    QWidget *BuildProgressPage();
    void ConnectControls();
    // Ctrl+A in every text edit below AParent.
    void WatchTextEdits(QWidget *AParent);

    void Changed();
    void AddScenarioPage(TScenario *AScenario);
    void ClearScenarioPages();
    void FillFullModelList();
    void UpdateVisibility();
    void CalcTypeClick();
    void FireFrequencyClick();
    void ClassClick();
    void RoundTheClockClick();
    void WorkTimeChanged();
    void UpdateTextButtons();
    void UpdateScenarioAction();
    void MainPageChanged();
    void SourceDataPageChanged();
    void ShowWarningHint(const QString &AHint);
    void UpdateReportParamsForms();
    void RunProgress();
    void RunFinished(int AProgress, const QString &AText);
    void ShowEditing();
    TScenarioFrame *ActiveScenarioFrame() const;

    bool FIsLoading = false;
    TGeneralProject *FReport = nullptr;    // not owned
    TFMScenario *FScenarioModel = nullptr; // not owned
    TScenarioFrameList FScenarioFrameList; // children of the tab sheets
    TTabList FScenarioTabList;             // freed by the dialog
    bool FCloseAfterRun = false;
    int FLastPage = 0;
    QString FRiskHtml;
    std::unique_ptr<TGeneralReportBuilder> FReportBuilder;
    std::unique_ptr<TGeneralReportRun> FRun; // before the builder goes: waits for its worker
    TFireProtectionSystemsForm *FFireProtectionSystemsForm = nullptr; // child of its page
    TXqReportParamsForm *FXqReportParamsForm = nullptr;
    TYvReportParamsForm *FYvReportParamsForm = nullptr;
    TIsmReportParamsForm *FIsmReportParamsForm = nullptr;
};
