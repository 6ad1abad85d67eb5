/*
 * Shows and saves the properties of people in the evacuation plan, in one of two layouts that the
 * constructor chooses between. A single person gets the designed form with its own controls; a
 * list of people gets property rows created in Load, of which Save applies just the active ones.
 * EditMultyPerson reuses the designed form in a window of its own and bypasses Load and Save,
 * calling LoadPerson and SavePerson directly. The combo boxes for areas and groups carry object
 * pointers as item data, so they are refilled whenever the groups change.
 */
#include "shell/ui/props/u_Person.h"

#include "base/FloatUtils.h"
#include "base/u_ScopeGuards.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/NumberSpinBox.h"
#include "base/ui/u_WindowPrompts.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_UnionModel.h"
#include "shell/ui/props/u_PersonGroup.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Valid group numbers are 0 to 10, and in the combo boxes the row number is the group number.
constexpr int MMGroupCount = 11;

void *Data(const void *AObject)
{
    // Item data is stored and searched as plain void *, so const is dropped here for filling and
    // lookup alike. Nothing is written through the result.
    return const_cast<void *>(AObject);
}

template <typename T> T *Selected(const QComboBox *ABox)
{
    // Null means either no selection or the first "none" row, whose data is a null pointer.
    if (ABox->currentIndex() < 0)
        return nullptr;
    // T must be the type whose pointer was stored, as a cast from void * neither checks nor
    // adjusts it.
    return static_cast<T *>(ABox->currentData().value<void *>());
}

void SelectObject(QComboBox *ABox, const void *AObject)
{
    // Only addresses are compared, so AObject is not dereferenced and may point to something
    // already deleted.
    const int i = ABox->findData(QVariant::fromValue(Data(AObject)));
    // A group or area deleted since (or never in the list) reads as none.
    ABox->setCurrentIndex(i >= 0 ? i : 0);
}

QToolButton *SmallButton(QWidget *AParent, const QString &AText, const QString &AHint, const char *AName)
{
    auto *b = new QToolButton(AParent);
    b->setObjectName(QLatin1String(AName));
    b->setText(AText);
    b->setToolTip(AHint);
    return b;
}

} // namespace

TfrmPerson::TfrmPerson(QWidget *AOwner, TFireModel *AModel, TXqPerson *AObject,
                       TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList), FPerson(AObject)
{
    // In list mode the designed controls stay null, and code that touches them has to test
    // IsEditList first.
    if (!IsEditList())
        BuildDesignedForm();
}

TGraphicXQ *TfrmPerson::Plan() const
{
    return Model() != nullptr ? Model()->Ovindra() : nullptr;
}

void TfrmPerson::BuildDesignedForm()
{
    setWindowTitle(QStringLiteral("Свойства человека"));
    setMinimumSize(283, 240);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    // Uses the current row without advancing it; the row++ comes with the control. The label
    // therefore has to be added before its control, or the two end up on different rows.
    auto label = [&](const QString &AText) { grid->addWidget(new QLabel(AText, this), row, 0); };

    label(QStringLiteral("Имя:"));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    grid->addWidget(edtName, row++, 1);

    label(QStringLiteral("Время начала эвакуации, с:"));
    ceModelDelay = new TCalcEdit(this);
    ceModelDelay->setObjectName(QStringLiteral("ceModelDelay"));
    ceModelDelay->SetRange(0, 100);
    grid->addWidget(ceModelDelay, row++, 1);

    label(QStringLiteral("Группа маломобильности:"));
    cbMMGroup = new QComboBox(this);
    cbMMGroup->setObjectName(QStringLiteral("cbMMGroup"));
    grid->addWidget(cbMMGroup, row++, 1);

    label(QStringLiteral("Площадь горизонтальной проекции, кв.м:"));
    auto *sq = new QHBoxLayout;
    ceSqProj = new TCalcEdit(this);
    ceSqProj->setObjectName(QStringLiteral("ceSqProj"));
    btSqProj = SmallButton(this, QStringLiteral("..."),
                           QStringLiteral("Выбор площади проекции из справочника"), "btSqProj");
    sq->addWidget(ceSqProj, 1);
    sq->addWidget(btSqProj);
    grid->addLayout(sq, row++, 1);

    label(QStringLiteral("Безопасная зона:"));
    cbSafe = new QComboBox(this);
    cbSafe->setObjectName(QStringLiteral("cbSafe"));
    grid->addWidget(cbSafe, row++, 1);

    label(QStringLiteral("Группа:"));
    auto *groups = new QHBoxLayout;
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    sbEditGroup = SmallButton(this, QStringLiteral("✎"), QStringLiteral("Изменить группу"), "sbEditGroup");
    sbDelGroup = SmallButton(this, QStringLiteral("−"), QStringLiteral("Удалить группу"), "sbDelGroup");
    sbAddGroup = SmallButton(this, QStringLiteral("+"), QStringLiteral("Добавить группу"), "sbAddGroup");
    groups->addWidget(cbGroup, 1);
    for (QToolButton *b : {sbEditGroup, sbDelGroup, sbAddGroup}) {
        groups->addWidget(b);
        // One handler serves the three buttons and tells them apart by pointer, so b is captured
        // by value.
        connect(b, &QToolButton::clicked, this, [this, b] { sbGroupClick(b); });
    }
    grid->addLayout(groups, row++, 1);
    layout->addLayout(grid);

    GroupPanel = new QWidget(this);
    GroupPanel->setObjectName(QStringLiteral("GroupPanel"));
    auto *gp = new QGridLayout(GroupPanel);
    gp->addWidget(new QLabel(QStringLiteral("Количество человек:"), GroupPanel), 0, 0);
    seCountPerson = new TWholeSpinBox(GroupPanel);
    seCountPerson->setObjectName(QStringLiteral("seCountPerson"));
    // The spin box clamps to this range: a stored count of 0 shows as 1, and accepting the dialog
    // then writes 1 back.
    seCountPerson->setRange(1, 300);
    gp->addWidget(seCountPerson, 0, 1);
    gp->addWidget(new QLabel(QStringLiteral("Расположить в местности:"), GroupPanel), 1, 0);
    cbPlaceType = new QComboBox(GroupPanel);
    cbPlaceType->setObjectName(QStringLiteral("cbPlaceType"));
    cbPlaceType->addItems({QStringLiteral("Помещение"), QStringLiteral("Этаж")});
    gp->addWidget(cbPlaceType, 1, 1);
    gp->addWidget(new QLabel(QStringLiteral("Метод распределения:"), GroupPanel), 2, 0);
    cbAllocMethod = new QComboBox(GroupPanel);
    cbAllocMethod->setObjectName(QStringLiteral("cbAllocMethod"));
    // The row number is cast to TAllocPersonMethod on saving, so the order here has to follow that
    // enum. The same holds for the place types above and TPlacePersonType.
    cbAllocMethod->addItems(
        {QStringLiteral("Случайно"), QStringLiteral("Последовательно"), QStringLiteral("Равномерно")});
    gp->addWidget(cbAllocMethod, 2, 1);
    layout->addWidget(GroupPanel);
    layout->addStretch();

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFixedHeight(41);
    auto *bp = new QHBoxLayout(BottomPanel);
    bp->addStretch();
    btnSave = new QPushButton(QStringLiteral("Принять"), BottomPanel);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отменить"), BottomPanel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bp->addWidget(btnSave);
    bp->addWidget(btnCancel);
    layout->addWidget(BottomPanel);

    // activated fires on a user's choice but not on setCurrentIndex. Loading a person therefore
    // does not replace a saved projection area with the group's standard one.
    connect(cbMMGroup, &QComboBox::activated, this, [this](int i) { cbMMGroupChange(i); });
    connect(btSqProj, &QToolButton::clicked, this, [this] { btSqProjClick(); });
    resize(540, 300);
}

void TfrmPerson::FillMMGroups(QComboBox *ABox, int AGroup)
{
    ABox->clear();
    for (int n = 0; n < MMGroupCount; ++n)
        ABox->addItem(GetMMGroupName(n, true));
    // A group outside the range leaves the box blank: 10 selects the last row, while 11 or -1
    // selects nothing.
    ABox->setCurrentIndex(AGroup >= 0 && AGroup < MMGroupCount ? AGroup : -1);
}

void TfrmPerson::FillSafeAreas(QComboBox *ABox, const TSafeArea *ASelected)
{
    ABox->clear();
    // This row must come first, because SelectObject falls back to row 0.
    ABox->addItem(QStringLiteral("<По умолчанию>"), QVariant::fromValue<void *>(nullptr));
    if (TGraphicXQ *plan = Plan()) {
        TSafeAreaList &list = plan->SafeAreaList();
        // Areas are labelled by position from 1, so the area at index 0 reads as number 1. The
        // pointer in the item data, not the number, identifies it.
        for (int i = 0; i < list.Count(); ++i)
            ABox->addItem(QStringLiteral("Безопасная зона ") + QString::number(i + 1),
                          QVariant::fromValue(Data(list.GetItem(i))));
    }
    SelectObject(ABox, ASelected);
}

void TfrmPerson::FillGroups(QComboBox *ABox, const TXQPersonGroup *ASelected)
{
    ABox->clear();
    ABox->addItem(QStringLiteral("<Не задана>"), QVariant::fromValue<void *>(nullptr));
    // Without a plan the box keeps just its "not set" row.
    if (TGraphicXQ *plan = Plan()) {
        TXqPersonGroupList &list = plan->PersonGroupList();
        for (int i = 0; i < list.Count(); ++i)
            ABox->addItem(list.GetItem(i)->GetName(), QVariant::fromValue(Data(list.GetItem(i))));
    }
    SelectObject(ABox, ASelected);
}

void TfrmPerson::LoadPerson(const TXqPerson *APerson)
{
    edtName->setText(APerson->GetName());
    ceModelDelay->SetValue(APerson->ModelDelay());
    FillMMGroups(cbMMGroup, APerson->MMGroup());
    ceSqProj->SetValue(APerson->SquareProj());
    FillSafeAreas(cbSafe, APerson->SafeArea());
    FillGroups(cbGroup, APerson->PersonGroup());
}

void TfrmPerson::SavePerson(TXqPerson *APerson)
{
    APerson->SetName(edtName->text());
    APerson->SetModelDelay(ceModelDelay->Value());
    // A blank box leaves the person's group as it was, so a value the list cannot show survives a
    // save.
    if (cbMMGroup->currentIndex() >= 0)
        APerson->SetMMGroup(cbMMGroup->currentIndex());
    APerson->SetSquareProj(ceSqProj->Value());
    // The default row yields null, which clears the area assigned to the person; the group below
    // works the same way.
    APerson->SetSafeArea(Selected<TSafeArea>(cbSafe));
    APerson->SetPersonGroup(Selected<TXQPersonGroup>(cbGroup));
}

void TfrmPerson::Load(TXqPerson *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    // The single-person path fills the controls the constructor built, while the list path further
    // down still has to create its rows.
    if (!IsEditList()) {
        TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
        BottomPanel->hide(); // the host gives its own buttons
        // Count and placement belong to the multi-person template and mean nothing for one
        // existing person.
        GroupPanel->setEnabled(false);
        GroupPanel->hide();
        LoadPerson(AObject);
        // The text given for a zero delay shows the delay that the plan computes for this person,
        // in angle brackets: 30 becomes "<30>".
        if (TGraphicXQ *plan = Plan())
            ceModelDelay->SetZeroText(
                QStringLiteral("<") +
                FormatFloat(QStringLiteral("0.###"), plan->PersonModelDelay(AObject, true)) +
                QStringLiteral(">"));
        ceModelDelay->SetValue(AObject->ModelDelay());
        return;
    }
    setWindowTitle(QStringLiteral("Свойства людей"));
    const auto combo = [&](const QString &AKey, const QString &ACaption) {
        TComboDlgProp *row = AddComboBoxProp(AKey, ACaption);
        return row;
    };
    cbdMMGroup = combo(QStringLiteral("MMGroup"), QStringLiteral("Группа маломобильности:"));
    // When the selected people differ in group, -1 leaves the row blank instead of showing the
    // first person's value.
    FillMMGroups(cbdMMGroup->Ctrl(), SameProp(QStringLiteral("MMGroup")) ? AObject->MMGroup() : -1);
    cbdMMGroup->SetCanEdit(CanEditProp(QStringLiteral("MMGroup")));
    connect(cbdMMGroup->Ctrl(), &QComboBox::activated, this, [this](int i) { cbMMGroupChange(i); });

    cedSqProj = AddCalcEditProp(QStringLiteral("SquareProj"),
                                QStringLiteral("Площадь горизонтальной проекции, кв.м:"),
                                AObject->SquareProj(), QString());
    cedSqProj->SetShowExtButton(true);
    cedSqProj->ExtButton()->setToolTip(QStringLiteral("Выбор площади проекции из справочника"));
    connect(cedSqProj->ExtButton(), &QToolButton::clicked, this, [this] { btSqProjClick(); });

    cedModelDelay =
        AddCalcEditProp(QStringLiteral("ModelDelay"), QStringLiteral("Время начала эвакуации, с:"),
                        AObject->ModelDelay(), QString());

    cbdSafe = combo(QStringLiteral("SafeArea"), QStringLiteral("Безопасная зона:"));
    FillSafeAreas(cbdSafe->Ctrl(), AObject->SafeArea());
    // FillSafeAreas ends with some row selected, so the blank state for differing people has to be
    // set after it. Otherwise the first person's area would look common to them all.
    if (!SameProp(QStringLiteral("SafeArea")))
        cbdSafe->Ctrl()->setCurrentIndex(-1);
    cbdSafe->SetCanEdit(CanEditProp(QStringLiteral("SafeArea")));

    cbdGroup = combo(QStringLiteral("PersonGroup"), QStringLiteral("Группа:"));
    FillGroups(cbdGroup->Ctrl(), AObject->PersonGroup());
    if (!SameProp(QStringLiteral("PersonGroup")))
        cbdGroup->Ctrl()->setCurrentIndex(-1);
    cbdGroup->SetCanEdit(CanEditProp(QStringLiteral("PersonGroup")));

    // The base class loads after the rows above exist. The participation row is looked up after
    // that call and may be absent.
    TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
    if (InCalcRow() != nullptr)
        InCalcRow()->SetCaption(QStringLiteral("Участие в модели эвакуации"));
}

void TfrmPerson::Save(TXqPerson *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    if (!IsEditList()) {
        SavePerson(AObject);
        TObjectPropsForm::Save(AObject, AObjectList, AValid);
        return;
    }
    // Starts as false and turns true with the first property copied, so the base class is told
    // whether any row here was applied.
    AValid = false;
    const auto copy = [&](const char *AKey) {
        // AssignProp takes the value from AObject, so the setter must run before copy. In the
        // other order the list would receive the old value.
        AObjectList->AssignProp(QLatin1String(AKey), AObject);
        AValid = true;
    };
    // Inactive rows are skipped, which lets the selected people keep their differing values for
    // those properties.
    if (cedModelDelay->Active()) {
        AObject->SetModelDelay(cedModelDelay->Ctrl()->Value());
        copy("ModelDelay");
    }
    if (cbdMMGroup->Active()) {
        AObject->SetMMGroup(cbdMMGroup->Ctrl()->currentIndex());
        copy("MMGroup");
    }
    if (cedSqProj->Active()) {
        AObject->SetSquareProj(cedSqProj->Ctrl()->Value());
        copy("SquareProj");
    }
    if (cbdSafe->Active()) {
        AObject->SetSafeArea(Selected<TSafeArea>(cbdSafe->Ctrl()));
        copy("SafeArea");
    }
    if (cbdGroup->Active()) {
        AObject->SetPersonGroup(Selected<TXQPersonGroup>(cbdGroup->Ctrl()));
        copy("PersonGroup");
    }
    TObjectPropsForm::Save(AObject, AObjectList, AValid);
}

void TfrmPerson::cbMMGroupChange(int AIndex)
{
    double area = 0;
    // A group without a standard area leaves the entered one alone.
    if (!GetMMGroupSquareProj(AIndex, area))
        return;
    if (IsEditList()) {
        // The area row has to be active for Save to apply it. Activation may not take effect, so
        // the state is read back before the value is changed.
        cedSqProj->SetActive(true);
        if (!cedSqProj->Active())
            return;
        cedSqProj->Ctrl()->SetValue(area);
    } else {
        ceSqProj->SetValue(area);
    }
}

void TfrmPerson::btSqProjClick()
{
    double area = 0;
    // A false result from the picker leaves the current value untouched.
    if (!ProjectionAreaPicker(window(), area))
        return;
    if (IsEditList())
        cedSqProj->Ctrl()->SetValue(area);
    else
        ceSqProj->SetValue(area);
}

void TfrmPerson::sbGroupClick(QToolButton *AButton)
{
    // This handler reads cbGroup and so belongs to the designed form. A non-null plan also proves
    // that Model() is not null, which the calls below rely on.
    TGraphicXQ *plan = Plan();
    if (plan == nullptr)
        return;
    // A group action is a step of its own, kept whatever becomes of the person's edit, which the
    // plan may hold open around this dialog.
    TUndoStepAsideGuard aside(plan);
    TXQPersonGroup *group = Selected<TXQPersonGroup>(cbGroup);
    if (AButton == sbAddGroup) {
        // The model can refuse the change, and it is asked before the user spends time filling in
        // the group form.
        if (!Model()->ModelBeforeChange(it_ISMGroup))
            return;
        // The new group stays owned here until it is accepted; on a cancel the unique_ptr frees it
        // and the plan never sees it.
        auto added = std::make_unique<TXQPersonGroup>();
        if (!TPersonGroupForm::EditGroup(plan, added.get()))
            return;
        // The address is kept because release() empties the pointer, and it is needed to select
        // the new group in the refilled list.
        TXQPersonGroup *raw = added.get();
        plan->AddPersonGroup(added.release());
        FillGroups(cbGroup, raw);
        return;
    }
    // The pointer comes from item data stored when the list was last filled, so it is tested
    // before use. Editing and deleting need a live group.
    if (!TClonableObject::IsAlive(group))
        return;
    if (AButton == sbDelGroup) {
        // The question is asked when the plan reports the group as in use; otherwise deletion goes
        // straight to the model's check.
        if (plan->PersonList().UsePersonGroup(group, FPerson)) {
            const QString text =
                QStringLiteral("Данной группе принадлежат люди. Удалить группу без удаления людей?");
            // A box of its own: the buttons are worded "ОК" and "Отмена", Cancel the default.
            QMessageBox box(QMessageBox::Question, QvApplicationTitle(), text, QMessageBox::NoButton, this);
            QPushButton *ok = box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
            box.setDefaultButton(box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole));
            FitMessageBox(box);
            UserPrompts().RunModal(box);
            // Closing the box by Escape counts as a refusal, since the clicked button is then not
            // ok.
            const bool go = box.clickedButton() == ok;
            if (!go)
                return;
        }
        if (!Model()->ModelBeforeChange(it_ISMGroup))
            return;
        plan->DeleteObject(group);
        // The list still holds the deleted group's address, so it is rebuilt at once and falls
        // back to "not set".
        FillGroups(cbGroup, nullptr);
    } else if (AButton == sbEditGroup) {
        // The refill picks up a changed name and keeps the same group selected.
        if (plan->EditObject(group))
            FillGroups(cbGroup, group);
    }
}

bool TfrmPerson::EditMultyPerson(TFireModel *AModel, TXqMultyPerson *AMultyPerson)
{
    QV_CHECK(AMultyPerson != nullptr && AMultyPerson->BasePerson() != nullptr);
    // An open modal dialog is preferred as parent so that this window stacks above it.
    QDialog window(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                     : QApplication::activeWindow());
    window.setWindowTitle(QStringLiteral("Группа людей"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // With a null list the form builds its designed controls, which are used directly below. The
    // stack window owns the form, so its values must be read before this function returns.
    auto *form = new TfrmPerson(&window, AModel, AMultyPerson->BasePerson(), nullptr);
    layout->addWidget(form);
    // Load is not called, because it would hide the count panel and the buttons this window needs.
    form->LoadPerson(AMultyPerson->BasePerson());
    form->seCountPerson->setValue(AMultyPerson->Count());
    form->cbAllocMethod->setCurrentIndex(AMultyPerson->AllocMethod());
    form->cbPlaceType->setCurrentIndex(AMultyPerson->PlaceType());
    connect(form->btnSave, &QPushButton::clicked, &window, &QDialog::accept);
    connect(form->btnCancel, &QPushButton::clicked, &window, &QDialog::reject);
    window.resize(form->size());
    // Nothing has been written so far, so cancelling leaves the template and its base person
    // unchanged.
    if (UserPrompts().RunModal(window) != QDialog::Accepted)
        return false;
    form->SavePerson(AMultyPerson->BasePerson());
    AMultyPerson->SetCount(form->seCountPerson->value());
    // A box with no selection gives -1, which max turns into 0, the first method in the list.
    AMultyPerson->SetAllocMethod(
        static_cast<TAllocPersonMethod>(std::max(0, form->cbAllocMethod->currentIndex())));
    AMultyPerson->SetPlaceType(static_cast<TPlacePersonType>(std::max(0, form->cbPlaceType->currentIndex())));
    return true;
}
