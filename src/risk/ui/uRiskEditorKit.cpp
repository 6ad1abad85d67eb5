/*
 * Two host helpers hand work to a hook in HostServices() when one is installed and otherwise tell
 * the user that the function is not available. The number helpers turn typed text into a value or
 * a message, and TRadioGroup exposes its buttons by item position. TRiskTableModel keeps no cell
 * values of its own: data() asks the column's Get every time, and setData() checks the input,
 * passes it to the column's Set, notifies the views and then the owner. RiskFloatText formats what
 * the float cells show, and RiskParseFloat reads it back, so the two must agree on the comma
 * separator.
 */
#include "risk/ui/uRiskEditorKit.h"

#include "base/FloatUtils.h"
#include "base/u_HostServices.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/NumberField.h"

#include <QButtonGroup>
#include <QColor>
#include <QDialog>
#include <QRadioButton>
#include <QVBoxLayout>
#include <limits>

QString RiskNotAvailableText()
{
    return QStringLiteral("Эта функция пока недоступна в программе.");
}

// Returns the hook's own result. Without a hook ARtf stays as it was and false tells the caller
// that there is nothing to store.
bool RiskEditRtf(QWidget *AParent, const QString &ACaption, QString &ARtf, qint64 AOtherTextBytes)
{
    if (HostServices().EditRtf)
        return HostServices().EditRtf(AParent, ACaption, ARtf, AOtherTextBytes);
    UserPrompts().Message(AParent, TPromptIcon::Information, QString(), RiskNotAvailableText());
    return false;
}

void RiskShowIsmReport(QWidget *AParent, TScenario *AScenario)
{
    if (HostServices().ShowIsmReport) {
        HostServices().ShowIsmReport(AParent, AScenario);
        return;
    }
    UserPrompts().Message(AParent, TPromptIcon::Information, QString(), RiskNotAvailableText());
}

bool RiskParseFloat(QWidget *AParent, const QString &AText, const QString &AField, double &AValue)
{
    double value = 0;
    // The lower bound is -max(): for double, min() is the smallest positive normal value and would
    // shut out zero and all negative numbers. Sign rules are left to the caller, as setData()
    // does.
    if (!ReadNumberField(AText, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                         value)) {
        UserPrompts().Message(
            AParent, TPromptIcon::Information, QString(),
            QStringLiteral("«%1»: значение «%2» не является числом. Введите число, разделитель "
                           "дробной части — точка или запятая.")
                .arg(AField, AText));
        return false;
    }
    // Written only after a successful read, so a refused text leaves the caller's value alone.
    AValue = value;
    return true;
}

bool RiskParseInt(QWidget *AParent, const QString &AText, const QString &AField, int &AValue)
{
    int value = 0;
    // For int, min() really is the most negative value, so the whole int range is accepted here.
    if (!ReadWholeNumberField(AText, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                              value)) {
        UserPrompts().Message(
            AParent, TPromptIcon::Information, QString(),
            QStringLiteral("«%1»: значение «%2» не является целым числом.").arg(AField, AText));
        return false;
    }
    AValue = value;
    return true;
}

QString RiskFloatText(double AValue, int ADecimals)
{
    // Builds a pattern with one optional digit per decimal: ADecimals = 4 gives "0.####", and 2.5
    // is shown as "2,5".
    QString format = QStringLiteral("0.");
    format += QString(ADecimals, QLatin1Char('#'));
    return FormatFloat(format, AValue).replace(QLatin1Char('.'), QLatin1Char(','));
}

// ---- TRadioGroup ----------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString &ACaption, const QStringList &AItems, QWidget *AParent)
    : QGroupBox(ACaption, AParent), FGroup(new QButtonGroup(this)), FItems(AItems)
{
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < AItems.size(); ++i) {
        auto *button = new QRadioButton(AItems[i], this);
        // The button id is the item position, which lets checkedId() serve directly as the item
        // index.
        FGroup->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked comes from a click and not from setChecked(), which is why SetItemIndex() can
    // select a button without emitting Clicked.
    connect(FGroup, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const
{
    // checkedId() is -1 when no button is checked, the same value that means "none chosen" here.
    return FGroup->checkedId();
}

int TRadioGroup::Count() const
{
    return int(FItems.size());
}

// An index outside 0..Count()-1 clears the choice, so SetItemIndex(-1) restores the state in which
// ItemIndex() returns -1.
void TRadioGroup::SetItemIndex(int AIndex)
{
    if (AIndex >= 0 && AIndex < Count()) {
        FGroup->button(AIndex)->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button.
    FGroup->setExclusive(false);
    for (QAbstractButton *b : FGroup->buttons())
        b->setChecked(false);
    // Exclusivity must come back after clearing, or later clicks could leave several buttons
    // checked.
    FGroup->setExclusive(true);
}

// ---- TRiskTableModel ------------------------------------------------------------------------------

int TRiskTableModel::rowCount(const QModelIndex &AParent) const
{
    // The table is flat, so a valid parent has no children. A model whose Rows is not set yet
    // counts as empty and can already be attached to a view.
    return AParent.isValid() || !Rows ? 0 : Rows();
}

int TRiskTableModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : int(Columns.size());
}

QVariant TRiskTableModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.column() >= Columns.size())
        return {};
    const TRiskColumn &col = Columns[AIndex.column()];
    // Asked before the test for Get, so the row colour also covers columns that supply no value.
    if (ARole == Qt::BackgroundRole && RowBackground)
        return RowBackground(AIndex.row());
    if (!col.Get)
        return {};
    // A check column answers CheckStateRole alone and shows no text. An invalid value from Get
    // yields no state, and the cell then has no check box at all.
    if (col.Kind == TRiskColumn::ckCheck) {
        if (ARole == Qt::CheckStateRole) {
            const QVariant v = col.Get(AIndex.row());
            return v.isValid() ? QVariant(v.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
        }
        return {};
    }
    // Display and edit roles share one result, so an editor opens with the text the cell shows,
    // for example "2,5".
    if (ARole != Qt::DisplayRole && ARole != Qt::EditRole)
        return {};
    const QVariant v = col.Get(AIndex.row());
    if (!v.isValid())
        return {};
    if (col.Kind == TRiskColumn::ckFloat)
        return RiskFloatText(v.toDouble(), col.Decimals);
    if (col.Kind == TRiskColumn::ckInt)
        return QString::number(v.toLongLong());
    return v;
}

// Every check comes before col.Set: a false return means that the model object was not written and
// no signal was sent.
bool TRiskTableModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
    if (Loading || !AIndex.isValid() || AIndex.column() >= Columns.size())
        return false;
    const TRiskColumn &col = Columns[AIndex.column()];
    // flags() already keeps views from editing such cells, but code can call setData() directly,
    // so the rule is enforced here as well.
    if (!col.Set || (RowReadOnly && RowReadOnly(AIndex.row())))
        return false;
    QVariant value;
    switch (col.Kind) {
    case TRiskColumn::ckCheck:
        if (ARole != Qt::CheckStateRole)
            return false;
        // Only Qt::Checked counts as true; a partially checked state is stored as false.
        value = AValue.toInt() == Qt::Checked;
        break;
    case TRiskColumn::ckFloat: {
        if (ARole != Qt::EditRole)
            return false;
        double number = 0;
        // Text from an editor is parsed strictly and may be refused with a message; a value that
        // is not a string is converted directly.
        if (AValue.typeId() == QMetaType::QString) {
            if (!RiskParseFloat(MessageParent, AValue.toString(), col.Caption, number))
                return false;
        } else {
            number = AValue.toDouble();
        }
        if (number < 0) {
            UserPrompts().Message(
                MessageParent, TPromptIcon::Information, QString(),
                QStringLiteral("«%1»: значение не может быть отрицательным.").arg(col.Caption));
            return false;
        }
        // A value that is too large is lowered without a message: with Max = 1, an input of 1.7 is
        // stored as 1. Max = 0 means no upper bound.
        if (col.Max > 0 && number > col.Max)
            number = col.Max;
        value = number;
        break;
    }
    case TRiskColumn::ckInt: {
        if (ARole != Qt::EditRole)
            return false;
        int number = 0;
        if (AValue.typeId() == QMetaType::QString) {
            if (!RiskParseInt(MessageParent, AValue.toString(), col.Caption, number))
                return false;
        } else {
            number = AValue.toInt();
        }
        if (number < 0) {
            UserPrompts().Message(
                MessageParent, TPromptIcon::Information, QString(),
                QStringLiteral("«%1»: значение не может быть отрицательным.").arg(col.Caption));
            return false;
        }
        // Max is a double, so its fraction is cut off: with Max = 10.5, an input of 11 becomes 10.
        if (col.Max > 0 && number > col.Max)
            number = int(col.Max);
        value = number;
        break;
    }
    case TRiskColumn::ckText:
        if (ARole != Qt::EditRole)
            return false;
        value = AValue.toString().left(255);
        break;
    }
    col.Set(AIndex.row(), value);
    // The whole row is announced, because other columns may compute their figures from the value
    // just written.
    emit dataChanged(index(AIndex.row(), 0), index(AIndex.row(), columnCount() - 1));
    // Comes last, so the owner's handler finds the object written and the views already notified.
    if (AfterWrite)
        AfterWrite(AIndex.row(), AIndex.column());
    return true;
}

Qt::ItemFlags TRiskTableModel::flags(const QModelIndex &AIndex) const
{
    if (!AIndex.isValid() || AIndex.column() >= Columns.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TRiskColumn &col = Columns[AIndex.column()];
    // The same conditions as in setData() apart from Loading, so a cell looks editable even while
    // the owner fills the model.
    const bool editable = col.Set && !(RowReadOnly && RowReadOnly(AIndex.row()));
    // Check cells get ItemIsUserCheckable and never ItemIsEditable, so they toggle on a click and
    // no text editor opens over them.
    if (col.Kind == TRiskColumn::ckCheck)
        return editable ? result | Qt::ItemIsUserCheckable : result;
    return editable ? result | Qt::ItemIsEditable : result;
}

QVariant TRiskTableModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 &&
        ASection < Columns.size())
        return Columns[ASection].Caption;
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}
