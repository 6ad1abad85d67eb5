/*
 * Builds the fuel-load page and keeps its fields in step with the reference tables. A
 * TFireLookupBox lays a proxy over one table, and picking a row replaces the shown name by the
 * row's value. The typical-load box is the exception: it keeps the name and sends the row to
 * DBLookupComboboxEh6Change, which fills the material fields from it. The radio buttons decide
 * through RB1Click which of three panels are visible. Nothing is stored in a model here: the texts
 * are the page's state, and its owner reads and writes them through the public pointers.
 */
#include "fire/ui/u_FireParams.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/NumberField.h"
#include "fire/u_DataModule_FireParams.h"
#include "fire/ui/frMaxFireSquare.h"
#include "plan/u_InputRanges.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TNumberEdit *NewNumberEdit(QWidget *AParent, const QString &AName, const TInputField &AInput)
{
    auto *edit = new TNumberEdit(AInput, AParent);
    edit->setObjectName(AName);
    return edit;
}

namespace {

// The combo box asks for the icon of "no row"; the table takes that for a fault of the caller.
class TLookupProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &AIndex, int ARole) const override
    {
        return AIndex.isValid() ? QIdentityProxyModel::data(AIndex, ARole) : QVariant();
    }
};

} // namespace

// AModel is kept as a plain pointer and read again at later picks and openings, so it must outlive
// the box. The columns are looked up by field name once, here.
TFireLookupBox::TFireLookupBox(TFireTableModel *AModel, const QString &ANameField, const QString &AValueField,
                               QWidget *AParent)
    : QComboBox(AParent), FModel(AModel)
{
    // The line edit has to exist before its completer can be taken away, so this call comes first.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typed text is kept as typed: no completion into a table row.
    setCompleter(nullptr);
    const int nameColumn = AModel->Table().ColumnIndex(ANameField);
    FNameColumn = nameColumn;
    FValueColumn = AModel->Table().ColumnIndex(AValueField);
    auto *view = new QTableView(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    setView(view);
    auto *proxy = new TLookupProxy(this);
    proxy->setSourceModel(AModel);
    // The calls below address single columns of the view, and those exist only once the model is
    // set.
    setModel(proxy);
    setModelColumn(nameColumn);
    for (int c = 0; c < AModel->columnCount(); ++c)
        view->setColumnHidden(c, c != nameColumn && c != FValueColumn);
    // Names are read whole: the list is as wide as its longest name (up to a limit), not the box.
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideNone);
    view->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::ResizeToContents);
    view->horizontalHeader()->setSectionResizeMode(FValueColumn, QHeaderView::ResizeToContents);
    // With this policy the box's size hint follows eight characters and not the longest name, so
    // long names do not stretch the page.
    setMinimumContentsLength(8);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Setting a filled model selects its first row; without this the box would start with a name
    // nobody picked.
    setCurrentIndex(-1);
    // Qt has already put the row's name into the text when this signal arrives; PickRow then
    // replaces it with the value.
    connect(this, &QComboBox::activated, this, [this](int ARow) { PickRow(ARow); });
}

void TFireLookupBox::showPopup()
{
    // The cast relies on the constructor having set a QTableView as the view.
    auto *table = static_cast<QTableView *>(view());
    table->resizeColumnsToContents();
    // A name column of 900 pixels counts as 700, one of 300 as 300.
    const int name = std::min(table->columnWidth(FNameColumn), 700);
    table->setColumnWidth(FNameColumn, name);
    // Room for both borders and the scroll bar, so that a long list does not lose part of the
    // value column.
    const int frame = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width() + 4;
    // The list is at least as wide as the box. With a box of 400, a value column of 60 and a frame
    // of 25, a name column of 200 gives 400 and one of 500 gives 585.
    table->setMinimumWidth(std::max(width(), name + table->columnWidth(FValueColumn) + frame));
    QComboBox::showPopup();
}

void TFireLookupBox::PickRow(int ARow)
{
    // The identity proxy keeps the row numbers, so the box's row is also the row of the table.
    setEditText(FModel->Table().Text(ARow, FValueColumn));
}

const QString Tfr_FireParams::LiquidLoadMessage = QStringLiteral(
    "Выбранная горючая нагрузка - жидкость: в справочнике для нее задана плотность, а не скорость "
    "распространения пламени. Плотность занесена в поле \"Плотность жидкости\"; выберите "
    "\"Неустановившееся горение горючей жидкости\".");

bool Tfr_FireParams::IsLiquidLoad(int AId)
{
    // These are IDs of the typical-load table. A liquid added there needs its ID here too, or its
    // density would be copied into the flame-spread speed.
    static constexpr int liquids[] = {10, 23, 24, 25, 26, 27, 29, 33, 34, 35, 62};
    return std::find(std::begin(liquids), std::end(liquids), AId) != std::end(liquids);
}

namespace {

// The layout moves AEdit into the new panel, so hiding the panel hides caption, edit and unit
// together. Caption and edit share the width 3 to 2.
QWidget *Row(QWidget *AParent, const QString &ACaption, QWidget *AEdit, const QString &AUnit)
{
    auto *panel = new QWidget(AParent);
    auto *lay = new QHBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(ACaption, panel);
    label->setWordWrap(true);
    lay->addWidget(label, 3);
    lay->addWidget(AEdit, 2);
    auto *unit = new QLabel(AUnit, panel);
    unit->setMinimumWidth(60);
    lay->addWidget(unit);
    return panel;
}

} // namespace

Tfr_FireParams::Tfr_FireParams(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("Tfr_FireParams"));
    TDataModule_FireParams &dm = TDataModule_FireParams::Instance();
    const QString name = QStringLiteral("Name"), val = QStringLiteral("Val");
    auto *lay = new QVBoxLayout(this);

    DBLookupComboboxEh6 = new TFireLookupBox(dm.Quessar(), name, QStringLiteral("Q"), this);
    DBLookupComboboxEh6->setObjectName(QStringLiteral("DBLookupComboboxEh6"));
    DBLookupComboboxEh6->setToolTip(QStringLiteral("Выберите типовую горючую нагрузку"));
    // The typical load's box keeps the name it lists.
    disconnect(DBLookupComboboxEh6, &QComboBox::activated, nullptr, nullptr);
    // This must follow the disconnect, which drops every receiver of the signal: made earlier,
    // this connection would be lost along with PickRow.
    connect(DBLookupComboboxEh6, &QComboBox::activated, this,
            [this](int ARow) { DBLookupComboboxEh6Change(ARow); });
    lay->addWidget(Row(this, QStringLiteral("Типовая горючая нагрузка"), DBLookupComboboxEh6, QString()));

    RB1 = new QRadioButton(QStringLiteral("Круговое распространение пожара"), this);
    RB2 = new QRadioButton(QStringLiteral("Неустановившееся горение горючей жидкости"), this);
    rbLinearFireSpread = new QRadioButton(QStringLiteral("Линейное распространение пожара"), this);
    RB1->setObjectName(QStringLiteral("RB1"));
    RB2->setObjectName(QStringLiteral("RB2"));
    rbLinearFireSpread->setObjectName(QStringLiteral("rbLinearFireSpread"));
    // Checked before the buttons are connected: RB1Click uses the three panels, which are still
    // null at this point.
    RB1->setChecked(true);
    for (QRadioButton *rb : {RB1, RB2, rbLinearFireSpread}) {
        lay->addWidget(rb);
        // One change of kind toggles two buttons, so RB1Click runs twice. It reads the button
        // states afresh each time, so the last run leaves the right panels.
        connect(rb, &QRadioButton::toggled, this, [this] { RB1Click(); });
    }

    // The boxes are number fields of their parameters' ranges. A material value of 0 stands for
    // "not given yet": the dialog keeps it, the check before a run refuses it.
    const auto box = [&](TFireTableModel *AModel, const QString &ANameField, const QString &AValField,
                         const char *AName, const TInputField &AInput, bool AZeroNotGiven) {
        auto *b = new TFireLookupBox(AModel, ANameField, AValField, this);
        // The name does more than identify the widget: DBLookupComboboxEh6Change matches the
        // Edit_L boxes to table columns by it, so renaming one stops its filling.
        b->setObjectName(QString::fromLatin1(AName));
        SetNumberFieldRange(
            b, TInputField{AInput.Caption, AZeroNotGiven ? AInput.Range.OrZero() : AInput.Range});
        return b;
    };
    using P = TModelParamsInputs;
    Edit_Vl = box(dm.LinSkRasprPlam(), name, val, "Edit_Vl", P::Vlin, false);
    Edit_Q = box(dm.NizshTeplSgor(), name, val, "Edit_Q", P::QnMJ, true);
    Edit_Lo2 = box(dm.UdRashKisl(), name, val, "Edit_Lo2", P::Lo2, false);
    Edit_Nu = box(dm.ktPolnGor(), name, val, "Edit_Nu", P::Nu, true);
    Edit_Fud = box(dm.SkorVig(), name, val, "Edit_Fud", P::PSIud, true);
    Edit_Dm = box(dm.KtDimoobr(), QStringLiteral("name"), val, "Edit_Dm", P::D, true);
    // These three boxes list the same table and differ in the value column, one per gas.
    Edit_Lhcl = box(dm.UdVihodToksGazov(), name, QStringLiteral("HCl"), "Edit_Lhcl", P::LiHCl, false);
    Edit_Lco = box(dm.UdVihodToksGazov(), name, QStringLiteral("CO"), "Edit_Lco", P::LiCO, false);
    Edit_Lco2 = box(dm.UdVihodToksGazov(), name, QStringLiteral("CO2"), "Edit_Lco2", P::LiCO2, false);
    Edit_Rojid = NewNumberEdit(this, QStringLiteral("Edit_Rojid"), P::RoJid);
    Edit_Dist2Evak = NewNumberEdit(this, QStringLiteral("Edit_Dist2Evak"), P::Dist2Evak);
    Edit_mf = NewNumberEdit(this, QStringLiteral("Edit_mf"), P::mf);
    edtWidthOfStripOfCombustibleLoad_b =
        NewNumberEdit(this, QStringLiteral("edtWidthOfStripOfCombustibleLoad_b"), P::StripWidth);

    pnlVl = Row(this, QStringLiteral("Линейная скорость распространения пламени (vл)"), Edit_Vl,
                QStringLiteral("м/с"));
    pnlWidth = Row(this, QStringLiteral("Ширина полосы горючей нагрузки, м"),
                   edtWidthOfStripOfCombustibleLoad_b, QStringLiteral("м"));
    pnlRojid = Row(this, QStringLiteral("Плотность жидкости (pж)"), Edit_Rojid, QStringLiteral("кг/м³"));
    lay->addWidget(pnlVl);
    lay->addWidget(pnlWidth);
    lay->addWidget(pnlRojid);
    lay->addWidget(
        Row(this, QStringLiteral("Низшая теплота сгорания материала (Q)"), Edit_Q, QStringLiteral("МДж/кг")));
    lay->addWidget(
        Row(this, QStringLiteral("Удельное потребление кислорода на сгорание 1 кг горючей нагрузки (LO2)"),
            Edit_Lo2, QStringLiteral("кг/кг")));
    lay->addWidget(Row(this, QStringLiteral("Коэффициент полноты сгорания η"), Edit_Nu, QString()));
    lay->addWidget(Row(this, QStringLiteral("Удельная массовая скорость выгорания горючей нагрузки ψF"),
                       Edit_Fud, QStringLiteral("кг/(м²·с)")));
    lay->addWidget(Row(this, QStringLiteral("Дымообразующая способность горящего материала (Dm)"), Edit_Dm,
                       QStringLiteral("Нп·м²/кг")));
    lay->addWidget(Row(this,
                       QStringLiteral("Удельное выделение хлороводорода с 1 кг горючей нагрузки (Lhcl)"),
                       Edit_Lhcl, QStringLiteral("кг/кг")));
    lay->addWidget(Row(this, QStringLiteral("Удельное выделение угарного газа с 1 кг горючей нагрузки (LСO)"),
                       Edit_Lco, QStringLiteral("кг/кг")));
    lay->addWidget(Row(this,
                       QStringLiteral("Удельное выделение углекислого газа с 1 кг горючей нагрузки (LCO2)"),
                       Edit_Lco2, QStringLiteral("кг/кг")));
    lay->addWidget(Row(this, QStringLiteral("Расстояние от центра горючей нагрузки до облучаемого объекта"),
                       Edit_Dist2Evak, QStringLiteral("м")));
    lay->addWidget(Row(this, QStringLiteral("Количество горючей нагрузки на единицу площади (mf)"), Edit_mf,
                       QStringLiteral("кг/м²")));
    frMaxFireSquareFrame = new TfrMaxFireSquareFrame(this);
    lay->addWidget(frMaxFireSquareFrame);
    lay->addStretch(1);
    // No toggled signal has reached the page yet, so the panels are set for the initial kind by
    // hand.
    RB1Click();
}

// A liquid shows the density, circular spread the speed, linear spread the speed and the strip
// width. Hidden edits keep their text, so a reader has to go by the checked button.
void Tfr_FireParams::RB1Click()
{
    pnlRojid->setVisible(RB2->isChecked());
    pnlVl->setVisible(RB1->isChecked() || rbLinearFireSpread->isChecked());
    pnlWidth->setVisible(rbLinearFireSpread->isChecked());
}

// Overwrites what was typed in the filled fields. Edit_Nu, Edit_Dist2Evak, Edit_mf and the strip
// width are not touched, nor is the kind of burning switched.
void Tfr_FireParams::DBLookupComboboxEh6Change(int ARow)
{
    TDataModule_FireParams &dm = TDataModule_FireParams::Instance();
    const TFireTable &table = dm.DSQuessar();
    const int id = table.Value(ARow, QStringLiteral("ID")).toInt();
    // Asked only to learn whether the load has its data; the fields below are filled from the
    // row's texts, not from these numbers.
    const std::optional<TQuessarValues> v = dm.QuessarValuesById(id);
    if (!v) {
        // A blank cell is no value: nothing is filled rather than zeros.
        UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(), QuessarNoDataMessage);
        return;
    }
    const auto text = [&](const char *AField) { return table.Text(ARow, QString::fromLatin1(AField)); };
    Edit_Q->SetText(text("Q"));
    // For a liquid Edit_Vl keeps its earlier text, and the density goes into its field even while
    // that panel is hidden, so it is there once the user selects RB2.
    if (IsLiquidLoad(id)) {
        // Vl of a liquid is its density: it must never pass for a flame-spread speed.
        Edit_Rojid->setText(text("Vl"));
        if (!RB2->isChecked())
            UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(), LiquidLoadMessage);
    } else {
        Edit_Vl->SetText(text("Vl"));
    }
    Edit_Dm->SetText(text("Dm"));
    Edit_Fud->SetText(text("Fud"));
    Edit_Lo2->SetText(text("LO2"));
    // Every column with an "Edit_L<column>" box fills it: CO2, CO and HCl.
    for (int c = 0; c < table.ColumnCount(); ++c) {
        // Column "CO2" gives "Edit_LCO2", which matches Edit_Lco2 because case is ignored; column
        // "LO2" gives "Edit_LLO2" and matches no box, which is why it is copied by name above.
        const QString boxName = QStringLiteral("Edit_L") + table.Column(c).Name;
        for (TFireLookupBox *b : {Edit_Lco2, Edit_Lco, Edit_Lhcl})
            if (b->objectName().compare(boxName, Qt::CaseInsensitive) == 0)
                b->SetText(table.Text(ARow, c));
    }
}
