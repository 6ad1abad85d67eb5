#pragma once
// The probability of one protection system from its devices in series or in parallel; each
// device works with p = exp(−1000 / T) for its mean time between failures T (h), or with the
// probability the dictionary gives. At most 20 devices, as a table holds. GUI thread only.
#include "risk/CalcPromRisks.h"

#include "base/ui/NumberField.h"
#include <QDialog>

class QLineEdit;
class QTableWidget;
class TRadioGroup;

class TEffectCalcForm : public QDialog {
    Q_OBJECT
public:
    explicit TEffectCalcForm(QWidget *AParent = nullptr);

    TRadioGroup *Connection() const { return FConnection; }
    TNumberEdit *CountEdit() const { return FCount; }
    QTableWidget *Grid() const { return FGrid; }

    // "Применить": the grid takes the typed number of rows (2 when not a number, at most 20).
    void Apply();
    // "Рассчитать вероятность для приборов": column 2 of every row with a typed T; a T that is no
    // number or not above 0 keeps its row and is named in one message.
    void CalcProbabilities();
    // "Добавить из справочника".
    void AddFromDictionary();
    // The grid's text cells as a device table (the first 20 rows).
    TDeviceTable GridTable() const;

    // "Готово" is refused while a time or a probability is no number.
    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void SetRows(int ACount);
    TRadioGroup *FConnection;
    TNumberEdit *FCount;
    QTableWidget *FGrid;
    bool FShown = false;
};

// Edits a device table in the dialog. ARowCount 0 opens with two rows. On "Готово" ARowCount is
// the grid's row count (the count edit's with ACountFromEdit), never above 20; AParallel the
// connection chosen. Returns whether "Готово" was pressed.
bool EditSystemTable(QWidget *AParent, TDeviceTable &ATable, std::uint8_t &ARowCount, bool &AParallel,
                     bool ACountFromEdit = false);
