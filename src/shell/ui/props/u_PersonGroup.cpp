/*
 * Offers a fixed table of typical projection areas with a picker over it, and a modal dialog that
 * edits the name of a group of persons. The table index is the link between the two halves of the
 * picker: the rows are shown in table order, and the chosen row number is used to look the area
 * up. In the dialog, EditGroup runs Load, the modal loop and Save on one form. Load has to come
 * before Save, because Save compares the edited text with the default name that Load worked out.
 * The list of persons is filled for display and is not written back.
 */
#include "shell/ui/props/u_PersonGroup.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "base/ui/DlgUtils.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

// Category points to a UTF-8 string literal, which lives as long as the program, so nothing here
// owns or frees it. Area is in m2.
struct TProjectionArea {
    const char *Category;
    double Area;
};

// The position of an entry is its row number in the picker, so reordering entries changes what
// ProjectionAreaValue returns for a given row. Extra entries beyond ProjectionAreaCount fail to
// compile, but with too few the rest would silently get a null Category and a zero Area; change
// the constant together with the table.
const std::array<TProjectionArea, ProjectionAreaCount> ProjectionAreas = {{
    {"Взрослые люди, летняя одежда", 0.1},
    {"Взрослые люди, весенне-осенняя одежда", 0.113},
    {"Взрослые люди, зимняя одежда", 0.125},
    {"Взрослые люди, с сумкой и портфелем", 0.16},
    {"Взрослые люди, с чемоданом", 0.35},
    {"Взрослые люди, с ребенком на руках и сумкой", 0.26},
    {"Дети дошкольного возраста", 0.03},
    {"Дети до 9 лет, домашняя одежда", 0.04},
    {"Дети до 9 лет, домашняя одежда со школьной сумкой", 0.07},
    {"Дети до 9 лет, уличная одежда", 0.09},
    {"Дети 10-13 лет, домашняя одежда", 0.06},
    {"Дети 10-13 лет, домашняя одежда со школьной сумкой", 0.1},
    {"Дети 10-13 лет, уличная одежда", 0.13},
    {"Дети 14-16 лет, домашняя одежда", 0.08},
    {"Дети 14-16 лет, домашняя одежда со школьной сумкой", 0.14},
    {"Дети 14-16 лет, уличная одежда", 0.16},
    {"Дети с ограниченными возможностями", 0.15},
    {"Беременные женщины", 0.13},
    {"Слепые и слабовидящие люди", 0.1},
    {"Глухие и слабослышащие люди", 0.1},
    {"Люди трудоспособного возраста в стационарах больниц", 0.2},
    {"Престарелые люди", 0.2},
    {"Люди с поражением опорно-двигательного аппарата, передвигающиеся без дополнительных опор", 0.25},
    {"Люди с поражением опорно-двигательного аппарата, передвигающиеся с одной дополнительной опорой", 0.2},
    {"Люди с поражением опорно-двигательного аппарата, передвигающиеся с двумя дополнительными опорами", 0.3},
    {"Люди с поражением опорно-двигательного аппарата, передвигающиеся на креслах-колясках", 0.96},
    {"Люди с поражением опорно-двигательного аппарата, транспортируемые на носилках", 1.05},
    {"Люди с поражением опорно-двигательного аппарата, транспортируемые на каталках", 1.58},
    {"Взрослые люди, с сумкой и чемоданом в руках", 0.29},
    {"Взрослые люди, с сумкой под мышкой и чемоданом", 0.26},
    {"Взрослые люди, с сумкой в руке", 0.18},
    {"Взрослые люди, с чемоданом в руке", 0.24},
    {"Взрослые люди, с двумя чемоданами в руках", 0.36},
    {"Взрослые люди, с чемоданом на плече и в руке", 0.38},
    {"Взрослые люди, с рюкзаком за спиной", 0.26},
    {"Взрослые люди, с рюкзаком за спиной и чемоданом в руке", 0.39},
    {"Взрослые люди, с чемоданами на плече", 0.39},
    {"Взрослые люди, с ребенком на руках", 0.29},
    {"Взрослые люди, с ребенком за руку", 0.2},
    {"Взрослые люди, с ребенком за руку и чемоданом", 0.32},
    {"Престарелые люди, с клюшкой и сумкой", 0.18},
    {"М2", 0.2},
    {"М3", 0.3},
}};

} // namespace

QStringList ProjectionAreaRows()
{
    QStringList rows;
    for (const TProjectionArea &a : ProjectionAreas) {
        // Up to three decimals are kept and trailing zeros dropped, then the point becomes a
        // comma: 0.113 gives "0,113" and 0.1 gives "0,1". Commas inside a category do no harm,
        // since "|" is what separates the columns.
        QString area = FormatFloat(QStringLiteral("0.###"), a.Area);
        area.replace(QLatin1Char('.'), QLatin1Char(','));
        rows << QString::fromUtf8(a.Category) + QStringLiteral("|n:") + area;
    }
    return rows;
}

double ProjectionAreaValue(int ARow)
{
    // The range is checked on the signed value, because a negative row cast to size_t would turn
    // into a huge index.
    QV_CHECK(ARow >= 0 && ARow < ProjectionAreaCount);
    return ProjectionAreas[size_t(ARow)].Area;
}

bool ProjectionAreaPicker(QWidget *AOwner, double &AValue)
{
    const int row =
        GridMessageDlg(AOwner, QStringLiteral("Выбор площади проекции"), ProjectionAreaRows(), {350, 100});
    // A result outside the table counts as no choice, and AValue then keeps what the caller had in
    // it. Row 1, for example, sets it to 0.113.
    if (row < 0 || row >= ProjectionAreaCount)
        return false;
    AValue = ProjectionAreaValue(row);
    return true;
}

TPersonGroupForm::TPersonGroupForm(QWidget *AOwner, TGraphicXQ *APlan) : QDialog(AOwner), FPlan(APlan)
{
    setObjectName(QStringLiteral("PersonGroupForm"));
    setWindowTitle(QStringLiteral("Группа людей"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Наименование:"), this), 0, 0);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    top->addWidget(edName, 0, 1);
    layout->addLayout(top);
    auto *heading = new QLabel(QStringLiteral(" Список людей"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // The background role is painted only when the label fills its own background.
    heading->setAutoFillBackground(true);
    heading->setBackgroundRole(QPalette::Mid);
    layout->addWidget(heading);
    lbPersons = new QListWidget(this);
    lbPersons->setObjectName(QStringLiteral("lbPersons"));
    layout->addWidget(lbPersons);
    // The button with tag 0 closes the dialog as Accepted and any other as Rejected; EditGroup
    // saves on Accepted alone.
    AddButtonsPanel(
        this, QStringLiteral("ОК,Отмена"), 0,
        [this](QObject *ASender) { done(ASender->property("tag").toInt() == 0 ? Accepted : Rejected); }, 1);
    resize(320, 300);
}

// With two groups in the plan, a new one is shown as "Группа 3". FPlan may be null here: the
// group's own default name is used then and the list stays empty.
void TPersonGroupForm::Load(TXQPersonGroup *APersonGroup)
{
    // A new group gets its number only when it is added: until then its own default name would
    // read "Группа 0".
    FDefaultName = TClonableObject::InList(APersonGroup) || FPlan == nullptr
                       ? APersonGroup->DefaultName()
                       : QStringLiteral("Группа ") + QString::number(FPlan->PersonGroupList().Count() + 1);
    edName->setText(APersonGroup->IsDefaultName() ? FDefaultName : APersonGroup->StoredName());
    lbPersons->clear();
    if (FPlan == nullptr || !TClonableObject::InList(APersonGroup))
        return;
    TXqPersonList &persons = FPlan->PersonList();
    for (int i = 0; i < persons.Count(); ++i) {
        TXqPerson *p = persons.GetItem(i);
        if (p->PersonGroup() == APersonGroup)
            lbPersons->addItem(p->DispName(true, false));
    }
}

// An untouched "Группа 3" is stored as an empty name, while any text that differs from the default
// is stored as typed.
void TPersonGroupForm::Save(TXQPersonGroup *APersonGroup) const
{
    // The default name stays a default name, so that it follows the group's position.
    APersonGroup->SetName(edName->text() == FDefaultName ? QString() : edName->text());
}

bool TPersonGroupForm::EditGroup(TGraphicXQ *APlan, TXQPersonGroup *APersonGroup)
{
    QV_CHECK(APersonGroup != nullptr);
    // A modal window already open becomes the parent, so that this dialog opens above it and not
    // behind it.
    TPersonGroupForm form(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                            : QApplication::activeWindow(),
                          APlan);
    form.Load(APersonGroup);
    // On cancel the group keeps its name, since Save is the step that writes to it.
    if (UserPrompts().RunModal(form) != Accepted)
        return false;
    form.Save(APersonGroup);
    return true;
}
