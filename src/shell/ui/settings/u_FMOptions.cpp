/*
 * Edits the options of one model on up to three tabs and writes them back in a single step. Load
 * fills the main page and chooses which panels and tabs apply; PageChanged creates the two
 * embedded editors when their tabs are first opened. AcceptClick is the only way back to the
 * model: it checks the input, collects each editor's values in a copy, asks the model's
 * permission, and only then writes. A refusal at any stage before the writing leaves both the
 * model and the open dialog as they were.
 */
#include "shell/ui/settings/u_FMOptions.h"

#include "base/u_UserPrompts.h"
#include "base/ui/DlgUtils.h"
#include "fire/ui/u_ModelParams.h"
#include "ism/ui/u_IsmOptions.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_FireModelXml.h"
#include "project/u_UnionModel.h"
#include "shell/u_ProjectCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The result is 0 when cancelled, mrOk when accepted, and mrAll when a project-wide option changed
// as well.
int TFMOptionsForm::Execute(QWidget *AParent, TProjectCommands *ACommands, TFireModel *AModel, int APage)
{
    TFMOptionsForm dlg(AParent, ACommands);
    dlg.Load(AModel, APage);
    return UserPrompts().RunModal(dlg);
}

TFMOptionsForm::TFMOptionsForm(QWidget *AParent, TProjectCommands *ACommands)
    : QDialog(AParent), FCommands(ACommands)
{
    setWindowTitle(QStringLiteral("Параметры:"));
    setMinimumSize(650, 600);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl"));

    auto *main = new QWidget;
    ScenarioPanel = new QWidget(main);
    ScenarioPanel->setObjectName(QStringLiteral("ScenarioPanel"));
    {
        edShortName = new QLineEdit(ScenarioPanel);
        edShortName->setObjectName(QStringLiteral("edShortName"));
        edShortName->setMaxLength(25);
        // Load leaves the field empty for a model with its default name, so this text shows in its
        // place.
        edShortName->setPlaceholderText(QStringLiteral("<По умолчанию>"));
        edName1 = new QLineEdit(ScenarioPanel);
        edName1->setObjectName(QStringLiteral("edName1"));
        mmDescription = new QPlainTextEdit(ScenarioPanel);
        mmDescription->setObjectName(QStringLiteral("mmDescription"));
        cbExcludeFromReport = new QCheckBox(QStringLiteral("Исключить из общего отчета"), ScenarioPanel);
        cbExcludeFromReport->setObjectName(QStringLiteral("cbExcludeFromReport"));
        auto *f = new QFormLayout(ScenarioPanel);
        f->addRow(QStringLiteral("Краткое имя:"), edShortName);
        f->addRow(QStringLiteral("Наименование:"), edName1);
        f->addRow(QStringLiteral("Описание:"), mmDescription);
        f->addRow(cbExcludeFromReport);
    }
    ProjectPanel = new QWidget(main);
    ProjectPanel->setObjectName(QStringLiteral("ProjectPanel"));
    {
        cbFireModel = new QComboBox(ProjectPanel);
        cbFireModel->setObjectName(QStringLiteral("cbFireModel"));
        cbFireModel->addItem(QStringLiteral("Зонная модель"));
        cbEvacModel = new QComboBox(ProjectPanel);
        cbEvacModel->setObjectName(QStringLiteral("cbEvacModel"));
        // The individual-flow model cannot be chosen here.
        cbEvacModel->addItem(QStringLiteral("Упрощенно-аналитическая модель"), int(yvHollant));
        // The entries of this box and of cbEvacModel carry the enum value as item data. Load and
        // Save go by that value and not by position, so entries may be reordered freely.
        cbScaling = new QComboBox(ProjectPanel);
        cbScaling->setObjectName(QStringLiteral("cbScaling"));
        cbScaling->addItem(QStringLiteral("Без масштабирования"), int(soNone));
        cbScaling->addItem(QStringLiteral("Масштабировать от первой точки"), int(soFromFirstPoint));
        cbScaling->addItem(QStringLiteral("Масштабировать от центра"), int(soFromCenterPoint));
        auto *f = new QFormLayout(ProjectPanel);
        f->addRow(QStringLiteral("Модель пожара:"), cbFireModel);
        f->addRow(QStringLiteral("Модель эвакуации:"), cbEvacModel);
        f->addRow(QStringLiteral("Масштабирование дверных проемов по ширине:"), cbScaling);
    }
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->addWidget(ScenarioPanel);
    mainLayout->addWidget(ProjectPanel);
    mainLayout->addStretch(1);
    FPages->addTab(main, QStringLiteral("Основные"));
    FPages->addTab(new QWidget, QStringLiteral("Модель пожара"));
    FPages->addTab(new QWidget, QStringLiteral("Модель эвакуации (ИПМ)"));
    // Indexing by TPage works only while the tabs are added in the order of that enum.
    for (int i = pgFire; i <= pgIsm; ++i) {
        auto *l = new QVBoxLayout(FPages->widget(i));
        l->setContentsMargins(0, 0, 0, 0);
    }

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    btnOk = new QPushButton(QStringLiteral("Принять"), BottomPanel);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), BottomPanel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *bottom = new QHBoxLayout(BottomPanel);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto *v = new QVBoxLayout(this);
    v->addWidget(FPages, 1);
    v->addWidget(BottomPanel);

    // Goes to AcceptClick and not straight to accept(), so that a failed check can keep the dialog
    // open.
    connect(btnOk, &QPushButton::clicked, this, [this] { AcceptClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FPages, &QTabWidget::currentChanged, this, [this](int i) { PageChanged(i); });
}

TFMOptionsForm::~TFMOptionsForm() = default;

bool TFMOptionsForm::ScenarioPanelShown() const
{
    // Goes by the model and not by the widget's visibility, so the answer holds while another tab
    // is in front. Before Load both this and ProjectPanelShown are false; afterwards exactly one
    // is true.
    return FModel && FModel->IsScenario();
}

bool TFMOptionsForm::ProjectPanelShown() const
{
    return FModel && !FModel->IsScenario();
}

// AFireModel must not be null and must outlive the dialog's use of it, as the bare pointer is kept
// until AcceptClick.
void TFMOptionsForm::Load(TFireModel *AFireModel, int APageIndex)
{
    FModel = AFireModel;
    // Embedded in another widget the form is not a window, and its own buttons are hidden.
    BottomPanel->setVisible(isWindow());
    const bool scenario = FModel->IsScenario();
    setWindowTitle(scenario ? QStringLiteral("Параметры: ") + FModel->Name()
                            : QStringLiteral("Параметры проекта"));
    ScenarioPanel->setVisible(scenario);
    ProjectPanel->setVisible(!scenario);
    FPages->setTabVisible(pgIsm, !FModel->IsmModelNil());

    edShortName->setText(FModel->IsDefaultName() ? QString() : FModel->StoredName());
    edName1->setText(FModel->Name1());
    mmDescription->setPlainText(FModel->Description());
    // The box says "exclude" while the model stores "included", so the value is inverted here and
    // again in AcceptClick.
    cbExcludeFromReport->setChecked(!FModel->InCalc());

    if (const TCommonFMOptions *common = FModel->CommonOptions()) {
        // A value the list does not offer shows no entry and is kept on saving.
        cbEvacModel->setCurrentIndex(cbEvacModel->findData(int(common->YVModelType())));
        cbScaling->setCurrentIndex(cbScaling->findData(int(common->CommonXQOptions()->ScalingOption())));
    }

    // A page with nothing to edit (no zone plan, no individual-flow model) is not offered either.
    if (APageIndex < pgMain || APageIndex > pgIsm || !FPages->isTabVisible(APageIndex) ||
        (APageIndex == pgFire && FModel->OvindraNil()))
        APageIndex = pgMain;
    // The tab widget signals only a real change of index. If the wanted page is already current,
    // PageChanged has to be called by hand or its editor would not be created.
    if (FPages->currentIndex() == APageIndex)
        PageChanged(APageIndex);
    else
        FPages->setCurrentIndex(APageIndex);
}

// Each editor is created and loaded once, on the first visit to its page. Later visits only show
// it, so unsaved edits survive switching between tabs.
void TFMOptionsForm::PageChanged(int AIndex)
{
    if (!FModel)
        return;
    TGraphicXQ *plan = FModel->Ovindra();
    if (AIndex == pgFire && plan) {
        if (!FModelParams) {
            FModelParams = new Tf_ModelParams;
            EmbedForm(FPages->widget(pgFire), FModelParams, false);
            FModelParams->Load(plan, *plan->XQOptions(), FModel->IsScenario());
        }
        FModelParams->show();
    } else if (AIndex == pgIsm && plan) {
        if (!FIsmOptions) {
            FIsmOptions = new TIsmOptionsForm(nullptr, true);
            EmbedForm(FPages->widget(pgIsm), FIsmOptions, false);
            FIsmOptions->Load(*plan->IsmOptions(), FModel->IsScenario());
        }
        FIsmOptions->show();
    }
}

bool TFMOptionsForm::Save(TCommonFMOptions &ACommonOptions)
{
    if (!ProjectPanelShown())
        return true;
    // An index of -1 means the loaded value has no entry in the list; ACommonOptions then keeps
    // what it came with.
    if (cbEvacModel->currentIndex() >= 0)
        ACommonOptions.SetYVModelType(TYVModelType(cbEvacModel->currentData().toInt()));
    if (cbScaling->currentIndex() >= 0)
        ACommonOptions.CommonXQOptions()->SetScalingOption(TScalingOption(cbScaling->currentData().toInt()));
    return true;
}

// The order is fixed: checks and copies first, then the model's question, then the writing. Each
// early return must stay above the first write, otherwise a refused dialog would leave the model
// half changed.
bool TFMOptionsForm::AcceptClick()
{
    if (!FModel)
        return false;
    TGraphicXQ *plan = FModel->Ovindra();
    // The project's file reads each value up to its bound: a longer description would make a project
    // that saves but does not open.
    if (ScenarioPanelShown()) {
        // The limit applies to the size in bytes of the text in the file, so a count of characters
        // would not do. A description of exactly the bound still passes.
        const qint64 bytes = XmlTextBytes(mmDescription->toPlainText());
        const qint64 bound = FireModelVariantLimits().MaxValueBytes;
        if (bytes > bound) {
            UserPrompts().Message(
                this, TPromptIcon::Warning, windowTitle(),
                QStringLiteral("Описание не сохранено: в файле проекта оно заняло бы %1, а "
                               "программа читает значение не больше %2. Сократите описание.")
                    .arg(XmlSizeText(bytes), XmlSizeText(bound)));
            mmDescription->setFocus();
            return false;
        }
    }

    // Each editor saves into a copy; fields it does not show keep their values.
    std::unique_ptr<TCommonFMOptions> common;
    bool commonChanged = false;
    if (ProjectPanelShown() && FModel->CommonOptions()) {
        const TCommonFMOptions *old = FModel->CommonOptions();
        common = std::make_unique<TCommonFMOptions>();
        // The copy starts from the present options because Save sets only the two values the panel
        // shows.
        common->Assign(old);
        Save(*common);
        commonChanged = common->YVModelType() != old->YVModelType() ||
                        common->CommonXQOptions()->ScalingOption() != old->CommonXQOptions()->ScalingOption();
    }
    std::unique_ptr<TXQOptions> xq;
    bool xqChanged = false;
    // The editor exists only if its page was opened. Without a visit xq stays null and the zone
    // parameters are neither compared nor written.
    if (FModelParams && plan) {
        xq = std::make_unique<TXQOptions>();
        xq->Assign(plan->XQOptions());
        // The editor can refuse its input; nothing has been written to the model yet and the
        // dialog stays open.
        if (!FModelParams->Save(*xq))
            return false;
        xqChanged = !xq->SameAs(plan->XQOptions());
    }
    std::unique_ptr<TIsmOptions> ism;
    bool ismChanged = false;
    if (FIsmOptions && plan) {
        ism = std::make_unique<TIsmOptions>();
        ism->Assign(plan->IsmOptions());
        if (!FIsmOptions->Save(*ism))
            return false;
        ismChanged = !ism->SameAs(plan->IsmOptions());
    }

    // The kind tells the model what is about to change. A project-wide change outranks the others:
    // with both common and xq changed the kind is it_ISMYV and the result 12. With xq alone it is
    // itOvindra and 1. If only names, description or the report flag differ, no question is asked.
    int result = mrOk;
    bool ask = true;
    TTDItemType kind = itModel;
    if (commonChanged) {
        kind = it_ISMYV;
        result = mrAll;
    } else if (xqChanged && ismChanged)
        kind = itModel;
    else if (xqChanged)
        kind = itOvindra;
    else if (ismChanged)
        kind = itISM;
    else
        ask = false;
    // The last point at which the dialog can still be refused.
    if (ask && !FModel->ModelBeforeChange(kind))
        return false;

    if (ScenarioPanelShown()) {
        const bool inCalc = !cbExcludeFromReport->isChecked();
        // With commands present, the edits of the scenario fields go through them, which marks the
        // project as modified; without them the model is set directly.
        if (FCommands) {
            FCommands->SetModelShortName(FModel, edShortName->text());
            FCommands->RenameModel(FModel, edName1->text());
            FCommands->SetModelDescription(FModel, mmDescription->toPlainText());
            FCommands->SetModelInCalc(FModel, inCalc);
        } else {
            FModel->SetName(edShortName->text());
            FModel->SetName1(edName1->text());
            FModel->SetDescription(mmDescription->toPlainText());
            FModel->SetInCalc(inCalc);
        }
    }
    // Each copy that was made is written back, even if it equals the old values. The changed flags
    // above decide only the question and the result.
    if (common) {
        FModel->CommonOptions()->Assign(common.get());
        FModel->SetNeedSave(true);
    }
    if (xq) {
        // plan needs no test here: xq and ism are created only when it is not null.
        plan->XQOptions()->Assign(xq.get());
        plan->SetNeedSave(true);
    }
    if (ism) {
        plan->IsmOptions()->Assign(ism.get());
        plan->SetNeedSave(true);
    }
    // accept() could only return 1, so done() is used to carry mrAll to the caller of Execute.
    done(result);
    return true;
}
