#pragma once
// How likely each fire-protection system of the object works: the method, the value it gives
// (typed for manual entry) and the justification. GUI thread only.
#include <QWidget>

#include "base/ui/NumberField.h"
#include <array>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TGeneralProject;
class TPromZdanie;

class TFireProtectionSystemsForm : public QWidget {
    Q_OBJECT
public:
    enum TSystem { sysAps, sysSoue, sysAupt, sysPdz, sysOpr, sysCount };

    explicit TFireProtectionSystemsForm(QWidget *AParent = nullptr);

    void Load(TGeneralProject *AReport);
    // False (after a message) when a typed value is no number; nothing is then written.
    bool Save();

    QComboBox *Method(int ASystem) const { return FRows[ASystem].Method; }
    TNumberEdit *Value(int ASystem) const { return FRows[ASystem].Value; }
    QPlainTextEdit *Comment(int ASystem) const { return FRows[ASystem].Comment; }
    QPushButton *CalcButton(int ASystem) const { return FRows[ASystem].Calc; }

    // "..." of a system: the device table when its method is the calculation.
    void EditDevices(int ASystem);

private:
    struct TRow {
        QComboBox *Method = nullptr;
        QPushButton *Calc = nullptr;
        TNumberEdit *Value = nullptr;
        QPlainTextEdit *Comment = nullptr;
    };
    void MethodChanged(int ASystem);
    TPromZdanie &Zdanie() const;

    TGeneralProject *FReport = nullptr;
    bool FIsLoading = false;
    std::array<TRow, sysCount> FRows;
};
