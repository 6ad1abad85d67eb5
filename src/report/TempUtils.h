#pragma once
// Parameters that a template's author writes into table cells: "{NAME[,TYPE[,I]]}". The text
// between the first "{" and the first "}" after it is upper-cased and split like a comma text
// (blanks outside double quotes separate items too). TYPE "S" or empty is text, "D" followed by a
// number mask is a number, "RTF" is left to the caller; "I" marks an array parameter, one value per
// table column. TTempParam<T> asks its owner T for the values through GetValue and writes them
// into a table cell of the report.
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "report/WordRtf.h"

#include <QString>
#include <QStringList>

// Items of a comma text: separated by commas or blanks outside double quotes ("" inside quotes is
// one quote); a comma at the very end adds an empty item.
QStringList SplitCommaText(const QString &AText);

// The text without Word's cell-end marks (every "\r\a" pair).
QString RemoveCellEndMarks(const QString &AText);

// A cell of a report table: the place a parameter is read from and written to.
struct TWordCell {
    TWordReport *Report = nullptr;
    mutable TWordTable Table; // a handle: writing through it changes the report, not the cell reference
    int Row = 0;
    int Column = 0;
    bool IsValid() const { return Report && Table.IsValid() && Row > 0 && Column > 0; }
};

template <typename T> class TTempParam {
public:
    TTempParam(T *AOwner, const QString &AText) : FOwner(AOwner) { Parse(AText); }
    // Keeps the cell and reads its text.
    TTempParam(T *AOwner, const TWordCell &ACell) : FOwner(AOwner), FRange(ACell)
    {
        QV_ASSERT(ACell.IsValid(), "Не верный параметр RANGE");
        Parse(ACell.Table.CellText(ACell.Row, ACell.Column));
    }
    virtual ~TTempParam() = default;
    TTempParam(const TTempParam &) = delete;
    TTempParam &operator=(const TTempParam &) = delete;

    T *Owner() const { return FOwner; }
    const QString &Text() const { return FText; }
    const QString &Name() const { return FName; }
    bool IsArray() const { return FIsArray; }
    bool IsParam() const { return FIsParam; }
    const QString &PType() const { return FPType; }
    const QString &ExtPType() const { return FExtPType; }
    const TWordCell &Range() const { return FRange; }

    // "" or "S" -> "S"; "D<mask>" -> "D" and the mask; "RTF" -> "RTF"; anything else: no type and false.
    virtual bool ParseType(const QString &AType, QString &APType, QString &AExtPType) const
    {
        AExtPType.clear();
        if (AType.isEmpty() || AType == QStringLiteral("S")) {
            APType = QStringLiteral("S");
            return true;
        }
        if (AType.startsWith(u'D')) {
            APType = QStringLiteral("D");
            AExtPType = AType.mid(1);
            return true;
        }
        if (AType == QStringLiteral("RTF")) {
            APType = QStringLiteral("RTF");
            return true;
        }
        APType.clear();
        return false;
    }

    // The value of the parameter at index AInd; false when there is none for this place.
    virtual bool GetValue(const QString &AName, int AInd, QString &AText, double &AValue)
    {
        Q_UNUSED(AName);
        Q_UNUSED(AInd);
        AText.clear();
        AValue = 0;
        return false;
    }

    // Writes the value in the parameter's form: "S" the text, "D" the number by the mask (an
    // exponent as "·10" and a raised power), "RTF" nothing. False for no type or an unknown one.
    virtual bool WriteValue(const TWordCell &ACell, const QString &AText, double AValue)
    {
        if (FPType == QStringLiteral("S")) {
            ACell.Table.SetCellText(ACell.Row, ACell.Column, AText);
            return true;
        }
        if (FPType == QStringLiteral("D")) {
            QString mant, exp;
            FloatToMantExp(AValue, FExtPType, mant, exp);
            if (exp.isEmpty())
                ACell.Table.SetCellText(ACell.Row, ACell.Column, mant);
            else
                ACell.Report->InsertFloatAsExpRecord(ACell.Table, ACell.Row, ACell.Column, AValue, FExtPType);
            return true;
        }
        return FPType == QStringLiteral("RTF");
    }

    // Fills the cell with the value at AInd: plain text goes back as it was (without cell-end
    // marks); no value for this place deletes the cell's first paragraph; a value the type cannot
    // write empties the cell. Always true.
    bool SetValue(const TWordCell &ACell, int AInd)
    {
        if (!FIsParam) {
            ACell.Table.SetCellText(ACell.Row, ACell.Column, FText);
            return true;
        }
        QString text;
        double value = 0;
        if (!GetValue(FName, AInd, text, value))
            Delete(&ACell);
        else if (!WriteValue(ACell, text, value))
            Clear(&ACell);
        return true;
    }
    // The same on the kept cell; false without one.
    bool SetValue(int AInd) { return FRange.IsValid() && SetValue(FRange, AInd); }

    // The first paragraph of the cell (or of the kept one) goes; the cell of one paragraph is emptied.
    void Delete(const TWordCell *ACell = nullptr)
    {
        const TWordCell &cell = ACell ? *ACell : FRange;
        if (!cell.IsValid())
            return;
        const qsizetype mark = cell.Table.CellText(cell.Row, cell.Column).indexOf(u'\r');
        if (mark < 0) {
            cell.Table.SetCellText(cell.Row, cell.Column, QString());
            return;
        }
        const int start = cell.Table.CellRange(cell.Row, cell.Column).first;
        cell.Report->SetSelection(start, start + int(mark) + 1);
        cell.Report->PressDelete();
    }
    void Clear(const TWordCell *ACell = nullptr)
    {
        const TWordCell &cell = ACell ? *ACell : FRange;
        if (cell.IsValid())
            cell.Table.SetCellText(cell.Row, cell.Column, QString());
    }

private:
    // ParseType is called from the constructor, so only this class's own form takes part.
    void Parse(const QString &ASource)
    {
        FText = RemoveCellEndMarks(ASource);
        const qsizetype open = FText.indexOf(u'{');
        const qsizetype close = open < 0 ? -1 : FText.indexOf(u'}', open + 1);
        if (close <= open + 1)
            return;
        FIsParam = true;
        const QStringList items = SplitCommaText(FText.mid(open + 1, close - open - 1).toUpper());
        if (!items.isEmpty())
            FName = items[0].trimmed();
        if (items.size() >= 2)
            ParseType(items[1].trimmed(), FPType, FExtPType);
        if (items.size() >= 3 && items[2].trimmed() == QStringLiteral("I"))
            FIsArray = true;
    }

    T *FOwner; // not owned
    TWordCell FRange;
    QString FText;
    QString FName;
    bool FIsArray = false;
    bool FIsParam = false;
    QString FPType;
    QString FExtPType;
};
