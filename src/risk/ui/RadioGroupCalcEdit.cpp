/*
 * The edit, its popup and the grid delegate work as one chain: DropDown passes the edit's text to
 * the popup, OnSetValue turns it into a radio item, and a click on an item goes back through
 * OnGetValue and GetPopupText into the edit. The popup knows no probabilities itself; createEditor
 * supplies both handlers from the two mapping functions here. Accepting a value emits
 * ValueAccepted, which makes the delegate commit the text to the model and close the editor.
 */
#include "risk/ui/RadioGroupCalcEdit.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/ui/NumberField.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

// The order matters: the item index is what ExitProbabilityOfItem and ExitProbabilityItem map, and
// the number inside the text is never parsed. A new or moved item needs both functions changed
// with it.
const QStringList kExitProbabilityItems = {
    QStringLiteral("0,03 Аварийные или иные выходы имеются, но значение вероятности эвакуации через "
                   "них отсутствуют"),
    QStringLiteral("0,001 Аварийные или иные выходы отсутствуют")};

// The comparison is exact: {0.03, 0.03} gives 0.03, while {0.03, 0.001} gives the default 0.001.
double CommonExitProbability(const QList<double> &AValues)
{
    // first() must not be called on an empty list.
    if (AValues.isEmpty())
        return kDefaultExitProbability;
    for (double v : AValues)
        if (v != AValues.first())
            return kDefaultExitProbability;
    return AValues.first();
}

double ExitProbabilityOfItem(int AItemIndex)
{
    switch (AItemIndex) {
    case 0:
        return 0.03;
    case 1:
        return 0.001;
    default:
        return 0;
    }
}

int ExitProbabilityItem(const QVariant &AValue, int AOtherItem)
{
    if (!AValue.isValid() || AValue.isNull())
        return AOtherItem;
    double value = 0;
    if (AValue.typeId() == QMetaType::QString) {
        // The limits span every finite double, so the range refuses no ordinary number.
        if (!ReadNumberField(AValue.toString(), -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::max(), value))
            return AOtherItem;
    } else {
        bool ok = false;
        value = AValue.toDouble(&ok);
        if (!ok)
            return AOtherItem;
    }
    // The tolerance absorbs rounding in a parsed or computed value; 0.0301 is still no match.
    if (std::abs(value - 0.03) < 1e-12)
        return 0;
    if (std::abs(value - 0.001) < 1e-12)
        return 1;
    return AOtherItem;
}

// ---- TCustomCalcEditPopup -------------------------------------------------------------------------

TCustomCalcEditPopup::TCustomCalcEditPopup(QWidget *AParent) : QFrame(AParent, Qt::Popup)
{
    setFrameShape(QFrame::Box);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void TCustomCalcEditPopup::SetContent(QWidget *AValue)
{
    if (AValue == FContent)
        return;
    FContent = AValue;
    if (!AValue)
        return;
    resize(AValue->size());
    AValue->setParent(this);
    layout()->addWidget(AValue);
    // setParent hides a widget, so without this the popup would open empty.
    AValue->show();
}

TRadioGroup *TCustomCalcEditPopup::RadioContent() const
{
    auto *group = qobject_cast<TRadioGroup *>(FContent);
    QV_ASSERT(group != nullptr, "Не известный тип компонента");
    return group;
}

// Without a handler the value is 0.0 and the content is not looked at, so its type matters only
// once OnGetValue is set.
QVariant TCustomCalcEditPopup::DoGetValue() const
{
    QVariant value = 0.0;
    if (OnGetValue)
        OnGetValue(RadioContent()->ItemIndex(), value);
    return value;
}

void TCustomCalcEditPopup::DoSetValue(const QVariant &AValue)
{
    if (!OnSetValue)
        return;
    // The handler changes the item by reference; one that leaves it alone selects item 0.
    int item = 0;
    OnSetValue(item, AValue);
    if (auto *group = qobject_cast<TRadioGroup *>(FContent))
        group->SetItemIndex(item);
}

QString TCustomCalcEditPopup::GetPopupText() const
{
    const QVariant value = GetValue();
    return value.isNull() ? QString() : RiskFloatText(value.toDouble(), 6);
}

// ---- TMyDBCalcEdit --------------------------------------------------------------------------------

TMyDBCalcEdit::TMyDBCalcEdit(QWidget *AOwner, QWidget *APopupContent)
    : QWidget(AOwner), FEdit(new QLineEdit(this)), FButton(new QToolButton(this)),
      FPopup(new TCustomCalcEditPopup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEdit);
    layout->addWidget(FButton);
    FButton->setArrowType(Qt::DownArrow);
    setFocusProxy(FEdit);
    connect(FButton, &QToolButton::clicked, this, &TMyDBCalcEdit::DropDown);
    if (APopupContent)
        FPopup->SetContent(APopupContent);
}

QString TMyDBCalcEdit::Text() const
{
    return FEdit->text();
}

void TMyDBCalcEdit::SetText(const QString &AText)
{
    FEdit->setText(AText);
}

void TMyDBCalcEdit::DropDown()
{
    // The radio item is set before the popup shows, so it opens on the value now in the edit.
    FPopup->SetValue(FEdit->text());
    // A popup is a top-level window and takes screen coordinates, here the edit's lower left
    // corner.
    FPopup->move(mapToGlobal(QPoint(0, height())));
    FPopup->show();
}

// A click outside closes the popup window without this call, and the edit then keeps its text.
void TMyDBCalcEdit::PopupCloseUp(bool AAccept)
{
    FPopup->hide();
    if (AAccept) {
        FEdit->setText(FPopup->GetPopupText());
        emit ValueAccepted();
    }
}

// ---- TExitProbabilityDelegate ---------------------------------------------------------------------

QWidget *TExitProbabilityDelegate::createEditor(QWidget *AParent, const QStyleOptionViewItem &,
                                                const QModelIndex &) const
{
    // The group starts without a parent; SetContent gives it to the popup, so it is deleted along
    // with the editor.
    auto *group = new TRadioGroup(QString(), kExitProbabilityItems);
    auto *edit = new TMyDBCalcEdit(AParent, group);
    edit->setObjectName(QStringLiteral("ceExitProbability"));
    edit->Popup()->OnGetValue = [](int AItemIndex, QVariant &AValue) {
        AValue = ExitProbabilityOfItem(AItemIndex);
    };
    const int other = FOtherItem;
    edit->Popup()->OnSetValue = [other](int &AItemIndex, const QVariant &AValue) {
        AItemIndex = ExitProbabilityItem(AValue, other);
    };
    // A click on an item accepts it and ends the edit.
    connect(group, &TRadioGroup::Clicked, edit, [edit] { edit->PopupCloseUp(true); });
    // The commit comes first because the view reads the editor's text in it, before closing
    // releases the editor. The casts are needed since createEditor is const and the signals are
    // not.
    connect(edit, &TMyDBCalcEdit::ValueAccepted, this, [this, edit] {
        emit const_cast<TExitProbabilityDelegate *>(this)->commitData(edit);
        emit const_cast<TExitProbabilityDelegate *>(this)->closeEditor(edit);
    });
    return edit;
}

void TExitProbabilityDelegate::setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const
{
    static_cast<TMyDBCalcEdit *>(AEditor)->SetText(AIndex.data(Qt::EditRole).toString());
}

// The text goes to the model as a string, so a typed number outside the two fixed values is passed
// on as well.
void TExitProbabilityDelegate::setModelData(QWidget *AEditor, QAbstractItemModel *AModel,
                                            const QModelIndex &AIndex) const
{
    AModel->setData(AIndex, static_cast<TMyDBCalcEdit *>(AEditor)->Text(), Qt::EditRole);
}
