/*
 * Edits the method, value and justification of five systems in the building of a project. Load and
 * MethodChanged push the chosen method into the building through its setter and then show the
 * value the building holds, so the form writes to the model before Save is called. Save checks the
 * typed values first and then stores values, methods and comments. FIsLoading marks the refreshes
 * made by the form itself, which must neither open a device table nor report a change. Load has to
 * run first, because without a project the handlers return at once.
 */
#include "risk/ui/fFireProtectionSystems.h"

#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"
#include "risk/ui/fEffectCalc.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The four systems with a device table, and how the form reaches their fields.
struct TFpsAccess {
    // The member order must match the initialisers in FpsAccess, which are given by position.
    int (TPromZdanie::*Get)() const;
    void (TPromZdanie::*Set)(int);
    long double TPromZdanie::*Value;
    QString TPromZdanie::*Comment;
    TDeviceTable TPromZdanie::*Table;
    std::uint8_t TPromZdanie::*Count;
    bool TPromZdanie::*Parallel;
};

// Returns the row of a system, indexed by TSystem without a range check. The rows follow the enum
// order, so a new system needs its row at the same position. The last three pointers are null for
// sysOpr and must not be applied to a building; EditDevices returns early for that system.
const TFpsAccess &FpsAccess(int ASystem)
{
    static const TFpsAccess access[TFireProtectionSystemsForm::sysCount] = {
        {&TPromZdanie::rgAps, &TPromZdanie::SetrgAps, &TPromZdanie::FRaps, &TPromZdanie::ApsComment,
         &TPromZdanie::ArAPSTable, &TPromZdanie::ArAPSStrCount, &TPromZdanie::APSSerial},
        {&TPromZdanie::rgSoue, &TPromZdanie::SetrgSoue, &TPromZdanie::FRsoue, &TPromZdanie::SoueComment,
         &TPromZdanie::ArSOUETable, &TPromZdanie::ArSOUEStrCount, &TPromZdanie::SOUESerial},
        {&TPromZdanie::rgAupt, &TPromZdanie::SetrgAupt, &TPromZdanie::FRaupt, &TPromZdanie::AuptComment,
         &TPromZdanie::ArAUPTTable, &TPromZdanie::ArAUPTStrCount, &TPromZdanie::AUPTSerial},
        {&TPromZdanie::rgPdz, &TPromZdanie::SetrgPdz, &TPromZdanie::FRpdz, &TPromZdanie::PdzComment,
         &TPromZdanie::ArSPDZTable, &TPromZdanie::ArSPDZStrCount, &TPromZdanie::SPDZSerial},
        {&TPromZdanie::rgOpr, &TPromZdanie::SetrgOpr, &TPromZdanie::FRopr, &TPromZdanie::OprComment, nullptr,
         nullptr, nullptr},
    };
    return access[ASystem];
}

// Builds the method list shared by four systems. The position of a string is the method number
// stored in the building: item 3 enables the device table and item 4 is manual entry, so
// reordering the strings would change the meaning of stored data. AValue goes into the caption
// alone; the number shown in the form is read from the building.
QStringList FpsMethods(const QString &AName, const QString &AValue)
{
    return {
        QStringLiteral("<Система отсутствует на объекте>"),
        QStringLiteral("Принять равным \"%1\" при условии, что система %2 имеется на объекте и соответствует "
                       "НД по ПБ")
            .arg(AValue, AName),
        QStringLiteral("Система %1 имеется на объекте, но не соответствует НД по ПБ").arg(AName),
        QStringLiteral("Произвести расчет значения, используя расчетные данные"),
        QStringLiteral("Ввести значение вручную")};
}

// The item of manual entry.
int FpsManualItem(int ASystem)
{
    // The list of sysOpr has three items and no calculation, so manual entry is its index 2
    // instead of 4.
    return ASystem == TFireProtectionSystemsForm::sysOpr ? 2 : 4;
}

} // namespace

TFireProtectionSystemsForm::TFireProtectionSystemsForm(QWidget *AParent) : QWidget(AParent)
{
    setWindowTitle(QStringLiteral("Системы пожарной безопасности"));
    const QString captions[sysCount] = {QStringLiteral("Вероятность эффективного срабатывания системы АПС"),
                                        QStringLiteral("Вероятность эффективного срабатывания СОУЭ"),
                                        QStringLiteral("Вероятность эффективного срабатывания АУПТ"),
                                        QStringLiteral("Вероятность эффективного срабатывания СПДЗ"),
                                        QStringLiteral("Вероятность эффективного срабатывания ОПР")};
    const QStringList methods[sysCount] = {
        FpsMethods(QStringLiteral("АПС"), QStringLiteral("0,8")),
        FpsMethods(QStringLiteral("СОУЭ"), QStringLiteral("0,8")),
        FpsMethods(QStringLiteral("АУПТ"), QStringLiteral("0,9")),
        FpsMethods(QStringLiteral("ПДЗ"), QStringLiteral("0,8")),
        {QStringLiteral("<Система отсутствует на объекте>"),
         QStringLiteral("Принять равным \"0,7\" при условии, что применены ОПР, обеспечивающие ограничение "
                        "распространения пожара в БЗ"),
         QStringLiteral("Ввести значение вручную")}};
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    for (int s = 0; s < sysCount; ++s) {
        auto *box = new QGroupBox(captions[s], body);
        TRow &row = FRows[s];
        row.Method = new QComboBox(box);
        row.Method->addItems(methods[s]);
        row.Calc = new QPushButton(QStringLiteral("..."), box);
        row.Value = new TNumberEdit(TNumberRange(0, 1), box);
        row.Comment = new QPlainTextEdit(box);
        auto *methodLine = new QHBoxLayout;
        methodLine->addWidget(row.Method, 1);
        methodLine->addWidget(row.Calc);
        auto *form = new QFormLayout(box);
        form->addRow(QStringLiteral("Метод определения вероятности:"), methodLine);
        form->addRow(QStringLiteral("Значение вероятности:"), row.Value);
        form->addRow(QStringLiteral("Обоснование:"), row.Comment);
        bodyLayout->addWidget(box);
        // Connected after addItems, so filling the list does not reach the handler. The signal
        // also fires when code changes the index, which is why Load blocks it.
        connect(row.Method, &QComboBox::currentIndexChanged, this, [this, s] { MethodChanged(s); });
        connect(row.Calc, &QPushButton::clicked, this, [this, s] { EditDevices(s); });
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
}

TPromZdanie &TFireProtectionSystemsForm::Zdanie() const
{
    // Dereferences FReport unchecked; callers test it or set it beforehand.
    return FReport->PromZdanie();
}

void TFireProtectionSystemsForm::Load(TGeneralProject *AReport)
{
    QV_ASSERT(AReport != nullptr, "fFireProtectionSystems: no project");
    FIsLoading = true;
    FReport = AReport;
    for (int s : {sysAupt, sysPdz, sysSoue, sysAps, sysOpr}) {
        const TFpsAccess &a = FpsAccess(s);
        int method = (Zdanie().*a.Get)();
        // A stored number outside the list falls back to item 0. For example, 4 stored for sysOpr,
        // which has three items, becomes 0, and the MethodChanged call below writes that 0 into
        // the building.
        if (method < 0 || method >= FRows[s].Method->count())
            method = 0;
        // Copied before MethodChanged, which empties the edit for any method but manual entry. The
        // text is put back afterwards, so a justification stored with another method is still
        // shown, though locked.
        const QString comment = Zdanie().*a.Comment;
        // The blocked signal would not fire anyway when the index stays the same, so MethodChanged
        // is called explicitly and runs exactly once per system.
        const QSignalBlocker blocker(FRows[s].Method);
        FRows[s].Method->setCurrentIndex(method);
        MethodChanged(s);
        FRows[s].Comment->setPlainText(comment);
    }
    FIsLoading = false;
}

// Brings the row and the building in line with the selected method. The setter has to run before
// the value is read, because the edit shows what the building holds after the change of method.
void TFireProtectionSystemsForm::MethodChanged(int ASystem)
{
    if (!FReport)
        return;
    const TFpsAccess &a = FpsAccess(ASystem);
    TRow &row = FRows[ASystem];
    const int item = row.Method->currentIndex();
    const bool manual = item == FpsManualItem(ASystem);
    row.Calc->setEnabled(ASystem != sysOpr && item == 3);
    row.Value->setEnabled(manual);
    row.Comment->setEnabled(manual);
    (Zdanie().*a.Set)(item);
    row.Value->setText(RiskFloatText(double(Zdanie().*a.Value), 8));
    // Clears the edit, not the building: the stored justification is replaced in Save.
    if (!manual)
        row.Comment->clear();
    // A change made by the user. EditDevices returns at once unless the method is 3, so choosing
    // the calculation opens its table straight away, and the project is told of the change after
    // that table closes.
    if (!FIsLoading) {
        if (ASystem != sysOpr)
            EditDevices(ASystem);
        FReport->Change();
    }
}

void TFireProtectionSystemsForm::EditDevices(int ASystem)
{
    if (!FReport || ASystem == sysOpr)
        return;
    const TFpsAccess &a = FpsAccess(ASystem);
    // Tests the method held by the building, which MethodChanged has set before it calls this.
    if ((Zdanie().*a.Get)() != 3)
        return;
    EditSystemTable(this, Zdanie().*a.Table, Zdanie().*a.Count, Zdanie().*a.Parallel);
    // MethodChanged runs the setter again and shows the resulting value. Without the flag it would
    // call EditDevices again and reopen the table without end.
    FIsLoading = true;
    MethodChanged(ASystem);
    FIsLoading = false;
}

bool TFireProtectionSystemsForm::Save()
{
    if (!FReport)
        return true;
    static const QString names[sysCount] = {QStringLiteral("АПС"), QStringLiteral("СОУЭ"),
                                            QStringLiteral("АУПТ"), QStringLiteral("СПДЗ"),
                                            QStringLiteral("ОПР")};
    double values[sysCount] = {};
    // The first pass only parses and checks. Values are collected in an array so that an error in
    // the last system leaves the building untouched by this call. Locked edits are parsed as well,
    // so their text must be a valid number too.
    for (int s = 0; s < sysCount; ++s) {
        if (!RiskParseFloat(this, FRows[s].Value->text(), names[s], values[s]))
            return false;
        if (values[s] < 0 || values[s] > 1) {
            UserPrompts().Message(
                this, TPromptIcon::Information, QString(),
                QStringLiteral("«%1»: вероятность должна лежать в пределах от 0 до 1.").arg(names[s]));
            return false;
        }
    }
    // Values go in before any setter is called, so the setters below run on a building that
    // already holds the numbers from the form.
    for (int s : {sysAupt, sysPdz, sysSoue, sysAps, sysOpr})
        Zdanie().*FpsAccess(s).Value = values[s];
    for (int s : {sysAupt, sysPdz, sysSoue, sysAps, sysOpr})
        (Zdanie().*FpsAccess(s).Set)(FRows[s].Method->currentIndex());
    for (int s = 0; s < sysCount; ++s)
        Zdanie().*FpsAccess(s).Comment = FRows[s].Comment->toPlainText();
    return true;
}
