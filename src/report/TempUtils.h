#pragma once
// Parameters that a template's author writes into table cells: "{NAME[,TYPE[,I]]}". The text
// between the first "{" and the first "}" after it is upper-cased and split like a comma text
// (blanks outside double quotes separate items too). TYPE "S" or empty is text, "D" followed by a
// number mask is a number, "RTF" is left to the caller; "I" marks an array parameter, one value per
// table column. TTempParam<T> asks its owner T for the values through GetValue.
#include <QString>
#include <QStringList>

// Items of a comma text: separated by commas or blanks outside double quotes ("" inside quotes is
// one quote); a comma at the very end adds an empty item.
QStringList SplitCommaText(const QString &AText);

// The text without Word's cell-end marks (every "\r\a" pair).
QString RemoveCellEndMarks(const QString &AText);

template <typename T> class TTempParam {
public:
    TTempParam(T *AOwner, const QString &AText) : FOwner(AOwner) { Parse(AText); }
    virtual ~TTempParam() = default;

    T *Owner() const { return FOwner; }
    const QString &Text() const { return FText; }
    const QString &Name() const { return FName; }
    bool IsArray() const { return FIsArray; }
    bool IsParam() const { return FIsParam; }
    const QString &PType() const { return FPType; }
    const QString &ExtPType() const { return FExtPType; }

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
    QString FText;
    QString FName;
    bool FIsArray = false;
    bool FIsParam = false;
    QString FPType;
    QString FExtPType;
};
