// Every dialog of the program, opened as the program opens it where it can (its commands, the
// property dialogs of every kind of plan object) and built directly where it is opened from inside
// another window: a field a number is typed into must be one of the program's number fields, which
// read through one range and name the field when they refuse. The sources are scanned for the
// window classes they declare, so that a new dialog cannot be left out of the walk.
#include "NumberInputScan.h"
#include "ShellFixture.h"

#include "base/ui/DlgUtils.h"
#include "base/ui/NumberSpinBox.h"
#include "base/ui/USetScale.h"
#include "common/TestHelpers.h"
#include "draft/u_DraftLayers.h"
#include "draft/u_DraftModel.h"
#include "draft/ui/u_DraftLayerEditForm.h"
#include "draft/ui/u_DraftPropForms.h"
#include "draft/ui/u_DraftViewerForm.h"
#include "fire/XqProcProject.h"
#include "fire/XqReport.h"
#include "fire/test_XqReportModel.h"
#include "fire/ui/VisionOFP.h"
#include "fire/ui/u_ModelParams.h"
#include "fire/ui/u_ShowResult.h"
#include "ism/ui/u_IsmCalculate.h"
#include "ism/ui/u_IsmOptions.h"
#include "plan/u_XqIsmClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_AttachList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_AttachListForm.h"
#include "project/ui/u_BackImageEditForm.h"
#include "report/ui/FindReplaceForm.h"
#include "report/ui/ParagraphFormatForm.h"
#include "report/ui/ReportParamsForms.h"
#include "report/ui/ReportRtfEditor.h"
#include "report/ui/RtfEditor.h"
#include "report/ui/TabsForm.h"
#include "risk/uRrtTable.h"
#include "risk/ui/fEffectCalc.h"
#include "risk/ui/fExitProbabilitySelect.h"
#include "risk/ui/fFireProtectionSystems.h"
#include "risk/ui/fRiskPickers.h"
#include "risk/ui/fSelectExit.h"
#include "risk/ui/fSelectStartEvacTimeProm.h"
#include "risk/ui/fTableResultItem.h"
#include "shell/u_FPSDict.h"
#include "shell/u_ProjectCommands.h"
#include "shell/u_TmaxDict.h"
#include "shell/ui/dict/u_FPSItemForm.h"
#include "shell/ui/dict/u_TmaxItemForm.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QImage>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>

using namespace NumberInputScan;

namespace {

class TEveryDialogWalk : public TShellTest {
protected:
    // The dialogs the walk saw: their classes and those of everything inside them, and the plain
    // number fields found.
    QSet<QString> Walked;
    QStringList Plain;
    QStringList Opened;

    // A window and every page of its tab widgets, as the user turns to each (a page may make its
    // fields when it is first shown).
    void Scan(QWidget &AWindow)
    {
        Opened << ClassName(&AWindow);
        const auto look = [&] {
            CollectClasses(&AWindow, Walked);
            Plain << PlainNumberInputs(&AWindow);
        };
        look();
        for (QTabWidget *tabs : AWindow.findChildren<QTabWidget *>()) {
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i) || i == was)
                    continue;
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                look();
            }
        }
        Plain.removeDuplicates();
    }
    // The windows a command leaves open beside the main one (tool windows) are walked and closed.
    void ScanNewWindows(const QSet<QWidget *> &ABefore)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !ABefore.contains(w) && w != &Window()) {
                Scan(*w);
                w->close();
            }
    }
    QSet<QWidget *> Windows() const
    {
        const QList<QWidget *> all = QApplication::topLevelWidgets();
        return {all.begin(), all.end()};
    }

    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TFireModel *Activate(int AIndex)
    {
        Project().SetActiveModelIndex(AIndex);
        Actions().UpdateActions();
        return Project().ActiveModel();
    }
    void Run(const char *AName)
    {
        QAction *a = Act(AName);
        ASSERT_NE(a, nullptr) << AName;
        const QSet<QWidget *> before = Windows();
        a->setVisible(true);
        a->setEnabled(true);
        a->trigger();
        QApplication::processEvents();
        ScanNewWindows(before);
    }
    void Edit(TFireModel *AModel, TTDItemType AKind, TClonableObject *AObject, int AIndex = 0)
    {
        bool changed = false;
        Actions().ProjectCommands()->ModelEditObject(AModel, AKind, AObject, nullptr, AIndex, changed);
    }
};

int AddNode(THollant &ANet, quint8 AKind, int AX, int AY, int AH)
{
    TNode node;
    node.Init();
    node._type = AKind;
    node.etag = 1;
    node.X = AX;
    node.Y = AY;
    node.H = AH;
    node.Plch = 0.1;
    node.number = DefaultNodeNumber();
    node.Route.Create();
    node.EnterSet.Create();
    ANet.Node.push_back(std::move(node));
    return ANet.GetNodeSize();
}

void AddArea(THollant &ANet, int ATop1, int ATop2)
{
    TArea a;
    a.Top1 = ATop1;
    a.Top2 = ATop2;
    a.etag = 1;
    a._type = atHorizontal;
    a.l = 10;
    a.Sh = 1.2;
    ANet.Area.push_back(a);
}

} // namespace

TEST_F(TEveryDialogWalk, EveryNumberFieldOfEveryDialogIsTheProgramsNumberField)
{
    Start();
    TXqProcProject::BuildRooms(*Project().BaseModel(), 2);
    // No name of the walk's objects reads as a number.
    TGraphicXQ &basePlan = *Project().BaseModel()->Ovindra();
    for (int i = 0; i < basePlan.Rooms.FactCount(); ++i)
        for (TCalcPoint *point : *basePlan.Rooms.GetFactItem(i)->CalcPointList())
            point->SetName(QStringLiteral("Точка ") + point->GetName());
    Project().AddNewModel(0, true, -1, -1)->SetID(Project().ModelList()->AddID(0));
    // A scenario under the individual-flow model, with its options page.
    Project().BaseModel()->CommonOptions()->SetYVModelType(yvISM);
    Project().AddNewModel(0, true, -1, -1)->SetID(Project().ModelList()->AddID(0));
    Project().BaseModel()->CommonOptions()->SetYVModelType(yvHollant);
    {
        const QString saved = base.filePath(QStringLiteral("проект.fmt"));
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        Project().StoreSavedFileName(saved);
    }
    Project().SetNeedSave(false);

    // Every modal window is walked and then closed as Escape closes it; questions answer as a
    // closed box does, no file is chosen.
    TRecordingPrompts walk;
    walk.Run = [this](QDialog &ADialog) {
        Scan(ADialog);
        return int(QDialog::Rejected);
    };
    QStringList said;
    walk.Seen = [&said](const TRecordingPrompts::TPrompt &APrompt) {
        if (APrompt.Kind != TRecordingPrompts::TPrompt::Run)
            said << APrompt.Text;
    };

    // The property dialogs of every kind of plan object, through the program's own editors.
    TFireModel *base = Activate(0);
    TGraphicXQ &plan = *base->Ovindra();
    Edit(base, it_XQRoom, plan.Rooms.GetFactItem(0));
    for (int i = 0; i < plan.Doors.FactCount(); ++i) {
        TGraphicDoor *door = plan.Doors.GetFactItem(i);
        Edit(base, door->ProemType == ptWindow ? it_XQWindow : it_XQDoor, door);
    }
    Edit(base, it_XQCalcPoint, plan.Rooms.GetFactItem(0)->CalcPointList()->GetItem(0));
    Edit(base, it_XQFloor, Project().FloorList()->GetItem(0));

    TFireModel *scenario = Activate(1);
    THollant &net = *scenario->Hollant();
    const int enter = AddNode(net, ntEnter, 100, 100, 20);
    const int exit = AddNode(net, ntExit, 300, 100, 0);
    AddArea(net, enter, exit);
    net.activ_etag = 1;
    Edit(scenario, it_YVEnter, nullptr, enter);
    Edit(scenario, it_YVExit, nullptr, exit);
    Edit(scenario, it_YVArea, nullptr, 1);

    // The dialogs of the commands.
    for (const char *command :
         {"act_ProgramParams", "act_OptionsOvindra", "act_OptionsHollant", "act_XQ_CalcSettings",
          "act_Shem_FloorEdit", "act_HelpAbout", "acAttachments", "acFPSDict", "acTmaxDict",
          "act_YV_GetAreasLength", "act_YV_SetAreasWidth", "act_YV_EvacuationTime", "act_FMS_AddScenario",
          "acGeneralReport", "act_Shem_Scale"})
        Run(command);
    for (const char *command : {"act_YV_EvacuationTimeInvalid"})
        Run(command);
    Activate(2);
    for (const char *command : {"act_OptionsOvindra", "acIsmCalculate"})
        Run(command);
    Activate(0);
    for (const char *command : {"act_OptionsOvindra", "act_Shem_Scale"})
        Run(command);

    // The windows opened from inside other windows (a button of a dialog, a page's "..."), built
    // here as their window builds them.
    {
        const auto walkBuilt = [this](QWidget &AWindow) { Scan(AWindow); };
        Scan(Window());

        // The property dialogs of the individual-flow objects and of a person group.
        TGraphicXQ &ism = *Project().BaseModel()->Ovindra();
        TFireModel *model = Activate(0);
        const auto mapped = [&](auto *AObject) {
            model->ScenarioMapping()->Add(AObject, 0);
            AObject->SetName(QStringLiteral("Объект"));
            return AObject;
        };
        auto person = std::make_unique<TXqPerson>(0);
        TXqPerson *man = mapped(ism.PersonList().Add(std::move(person)));
        auto group = std::make_unique<TXQPersonGroup>();
        group->SetName(QStringLiteral("Группа"));
        TXQPersonGroup *people = group.get();
        ism.AddPersonGroup(group.release());
        auto stair = std::make_unique<TStairWay>(0);
        stair->SetPLength(6);
        stair->SetHeight(3);
        stair->SetWidth(1.2);
        TStairWay *flight = mapped(ism.StairList().Add(std::move(stair)));
        auto entry = std::make_unique<TEntryWay>(0);
        entry->SetWidth(1.5);
        entry->SetLength(2);
        TEntryWay *way = mapped(ism.EntryList().Add(std::move(entry)));
        TSafeArea *safe = mapped(ism.SafeAreaList().Add(std::make_unique<TSafeArea>(0)));
        auto size = std::make_unique<TXqSize>(0);
        size->SetValue(4.25);
        TXqSize *mark = mapped(ism.SizeList().Add(std::move(size)));
        TXqInspector *line = mapped(ism.InspectorList().Add(std::make_unique<TXqInspector>(0)));
        Edit(model, it_ISMPerson, man);
        Edit(model, it_ISMGroup, people);
        Edit(model, it_ISMStair, flight);
        Edit(model, it_ISMEntry, way);
        Edit(model, it_ISMSafe, safe);
        Edit(model, it_ISMSize, mark);
        Edit(model, it_ISMInspector, line);

        // Zone model: the options alone, the individual-flow options, the results and pictures.
        Tf_ModelParamsDlg params(nullptr, &ism, false);
        walkBuilt(params);
        TIsmOptionsForm ismOptions(nullptr, true);
        walkBuilt(ismOptions);
        TXqReportRunModel run{{QStringLiteral("Зал"), QStringLiteral("Холл")}, 60, 0.5};
        run.Plan->SetFireRoom(run.Rooms.back());
        TZoneMath zone;
        run.Compute(zone);
        TXqReportParams reportParams;
        TF_ShowResult results(nullptr, QString(), 1, &reportParams);
        results.InitForm(&zone, run.Model.get());
        walkBuilt(results);
        TVisionOFPForm pictures(nullptr, &zone, run.Model.get());
        walkBuilt(pictures);
        TfrmIsmCalculate ismCalc;
        walkBuilt(ismCalc);

        // The set-scale dialog, the floors' picture editor, attachments and dictionaries.
        TFSetScale scale(Project().FloorList()->GetItem(0)->Scale(), Project().FloorList(), false);
        walkBuilt(scale);
        const QString picture = this->base.filePath(QStringLiteral("floor.png"));
        QImage(12, 9, QImage::Format_RGB32).save(picture);
        TBackImageEditForm pictureEditor(nullptr, picture);
        walkBuilt(pictureEditor);
        TAttachList attachments(this->base.filePath(QStringLiteral("Attachments")));
        TAttachItem *attached = attachments.AddFromFile(picture);
        TAttachItemForm attachment(nullptr, &attachments, attached);
        walkBuilt(attachment);
        TFPSItemList fpsList;
        TFPSItem fpsItem;
        TFPSItemForm fps(nullptr, &fpsList, &fpsItem);
        walkBuilt(fps);
        TTmaxItemList tmaxList;
        TTmaxItem tmaxItem;
        TTmaxItemForm tmax(nullptr, tmaxList, &tmaxItem);
        walkBuilt(tmax);
        TfrmShortcutChange shortcut;
        walkBuilt(shortcut);
        TMemoMessageDlg memo(nullptr, QStringLiteral("Подтверждение"), QStringLiteral("Текст"),
                             QStringLiteral("OK,Отмена"), QStringLiteral("Для всех"), 0, 1);
        walkBuilt(memo);
        THtmlMessageDlg html(nullptr, QStringLiteral("Сообщение"), QStringLiteral("<p>Текст</p>"),
                             QStringLiteral("OK"), 0);
        walkBuilt(html);
        TGridMessageDlg grid(nullptr, QStringLiteral("Список"), {QStringLiteral("а\tб")}, {100, 100},
                             QStringLiteral("А\tБ"), true);
        walkBuilt(grid);

        // The assessment's pickers and calculators.
        TEffectCalcForm effect;
        walkBuilt(effect);
        TfrmExitProbabilitySelect exitProbability;
        walkBuilt(exitProbability);
        TStartEvacForm startEvac;
        walkBuilt(startEvac);
        TEvacForm evac;
        walkBuilt(evac);
        TfrmTableResultItem resultItem;
        walkBuilt(resultItem);
        TFireProtectionSystemsForm protection;
        walkBuilt(protection);
        TRrtTable table;
        table.ColCount = 2;
        table.RowCount = 1;
        table.Columns = {{QStringLiteral("Здание")}, {QStringLiteral("0,04")}};
        TODlg1 picker(nullptr, table);
        walkBuilt(picker);

        // The report's text editors and their dialogs, the report options of the three models.
        TfrmReportRtfEditor editor;
        walkBuilt(editor);
        TReportRtfEditorList editors(nullptr, QStringLiteral("Тексты"), {QStringLiteral("Первый")},
                                     {QByteArray()}, {QStringLiteral("Описание")});
        walkBuilt(editors);
        TParagraphFormatForm paragraph;
        walkBuilt(paragraph);
        TTabsForm tabs;
        walkBuilt(tabs);
        TCustomRtfEditor rtf;
        TFindReplaceForm find(&rtf);
        walkBuilt(find);
        QMimeData pasted;
        pasted.setText(QStringLiteral("текст"));
        TPasteSpecialForm paste(nullptr, &pasted);
        walkBuilt(paste);
        TXqReportParamsForm xqReport;
        walkBuilt(xqReport);
        TYvReportParamsForm yvReport;
        walkBuilt(yvReport);
        TIsmReportParamsForm ismReport;
        walkBuilt(ismReport);

        // The survey draft's windows.
        TDraftModel draft;
        draft.SetLayers(std::make_unique<TDraftParamLayerList>());
        TDraftItemDoor draftDoor;
        draftDoor.Width = 0.9;
        draftDoor.Comments().Add(std::make_unique<TDraftComment>(ctText, QStringLiteral("заклинивает")));
        TDraftItemPropForm draftItem(nullptr, &draft, &draftDoor);
        walkBuilt(draftItem);
        TDraftCommentsViewerForm draftComments(nullptr, &draft, &draftDoor.Comments());
        walkBuilt(draftComments);
        TDraftProjectPropForm draftProject(nullptr, &draft);
        walkBuilt(draftProject);
        TDraftModelViewerForm draftViewer(nullptr, &draft);
        walkBuilt(draftViewer);
        TDraftLayerEditForm draftLayer(nullptr, &draft, draft.Layers()->CreateLayer(itRoom), false);
        walkBuilt(draftLayer);
    }

    EXPECT_TRUE(Plain.isEmpty()) << "Поля чисел, читающие число не через поле числа программы:\n"
                                 << Plain.join(QLatin1Char('\n')).toStdString();

    // Bases of walked windows, and an editor that lives in a table's cell while it is edited (the
    // table's model reads the cell).
    static const QSet<QString> notWindows{QStringLiteral("TPropsFormBase"),
                                          QStringLiteral("TDlgPropPanel"),
                                          QStringLiteral("TDraftInfoListCustomControl"),
                                          QStringLiteral("TRrtPickerDialog"),
                                          QStringLiteral("TCustomCalcEditPopup"),
                                          QStringLiteral("TMyDBCalcEdit")};
    QStringList missing;
    for (const QString &c : WindowClassesWithInputs(SourceRootPath() + QStringLiteral("/src")))
        if (!Walked.contains(c) && !notWindows.contains(c))
            missing << c;
    EXPECT_TRUE(missing.isEmpty()) << "Окна, которые обход не открыл:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString()
                                   << "\nОткрыты: " << Opened.join(QStringLiteral(", ")).toStdString()
                                   << "\nСообщения: " << said.join(QStringLiteral(" | ")).toStdString();
}

// What the walk counts as a number field typed into without the program's reader, and what it
// lets pass.
TEST(NumberInputScan, FindsPlainNumberFieldsAndPassesTheProgramsOwnAndTexts)
{
    QWidget form;
    auto *layout = new QFormLayout(&form);
    const auto row = [&](const char *ACaption, QWidget *AField, const char *AName) {
        AField->setObjectName(QLatin1String(AName));
        layout->addRow(QString::fromUtf8(ACaption), AField);
    };
    // Plain fields that take numbers.
    row("Счетчик:", new QDoubleSpinBox(&form), "plainSpin");
    auto *filtered = new QLineEdit(&form);
    filtered->setValidator(new QDoubleValidator(filtered));
    row("Значение:", filtered, "filtered");
    row("Поле:", new QLineEdit(QStringLiteral("12"), &form), "showsNumber");
    row("Высота, м:", new QLineEdit(&form), "unitCaption");
    auto *combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("0,5"));
    row("Выбор:", combo, "editableCombo");
    // The program's number fields, texts and outputs.
    row("Длина, м:", new TNumberEdit(TNumberRange(0, 1000), &form), "numberEdit");
    row("Шаг:", new TNumberSpinBox(&form), "numberSpin");
    auto *registered = new QComboBox(&form);
    registered->setEditable(true);
    registered->setEditText(QStringLiteral("0,1"));
    SetNumberFieldRange(registered, TNumberRange(0, 5));
    row("Площадь, м²:", registered, "registeredCombo");
    row("Наименование:", new QLineEdit(QStringLiteral("Зал"), &form), "name");
    auto *output = new QLineEdit(QStringLiteral("3,5"), &form);
    output->setReadOnly(true);
    row("Время транспортировки, мин:", output, "output");

    QStringList names;
    for (const QString &line : PlainNumberInputs(&form))
        names << line.section(QStringLiteral(" в "), 0, 0);
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("QDoubleSpinBox «Счетчик»"), QStringLiteral("QLineEdit «Значение»"),
                           QStringLiteral("QLineEdit «Поле»"), QStringLiteral("QLineEdit «Высота, м»"),
                           QStringLiteral("QComboBox «Выбор»")}));
}
