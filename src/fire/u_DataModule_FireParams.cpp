/*
 * Keeps the built-in fire reference tables in memory, offers them to item views and answers
 * look-ups by ID or name. The module's constructor describes each table's columns and has
 * LoadFireTable read the matching CSV resource; LoadCsv checks the header and turns each cell into
 * its column's type. Look-ups then go through Locate to a row number and through Value, Real or
 * Text to a cell, with a null value standing for missing data all the way. The models are built
 * last, over the loaded tables. A missing or malformed resource throws EQvError out of the first
 * Instance() call.
 */
#include "fire/u_DataModule_FireParams.h"
#include "base/u_Csv.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"

#include <QFile>
#include <QLocale>

namespace {

// ALine counts from 1 and includes comment and blank lines, so it is the line an editor would
// show.
[[noreturn]] void RaiseBadFireTable(const QString &ATable, int ALine, const QString &AWhat)
{
    // AWhat goes in last because it may quote a cell of the file: a "%1" inside it would be taken
    // for a marker by an arg call that followed.
    throw EQvError(QStringLiteral("Встроенный справочник «%1» повреждён (строка %2): %3.")
                       .arg(ATable)
                       .arg(ALine)
                       .arg(AWhat));
}

// A value converted to the column's type; a blank text or a null value is null. False when the
// value does not fit the type.
bool ToFireColumnType(const TFireTableColumn &AColumn, const QVariant &AValue, QVariant &AResult)
{
    // Cleared first, so that a blank value and a failed conversion both leave null behind.
    AResult = QVariant();
    if (AValue.isNull())
        return true;
    const bool isText = AValue.typeId() == QMetaType::QString;
    const QString text = isText ? AValue.toString() : QString();
    // Spaces alone mean null in a number column. A text column keeps them, and only a truly empty
    // string becomes null there, in the default branch below.
    if (isText && text.trimmed().isEmpty() && AColumn.Type != QMetaType::QString)
        return true;
    // The files are written with the C locale whatever the user's settings say; a group separator
    // would be a misplaced decimal comma.
    static const QLocale fileLocale = [] {
        QLocale c = QLocale::c();
        // With this option a text such as "1,234" is refused instead of being read as 1234.
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    bool ok = true;
    switch (AColumn.Type) {
    case QMetaType::Int: {
        // A text must be a whole number as it stands: "12" passes, "2.5" fails and makes the
        // result false.
        const int v = isText ? fileLocale.toInt(text.trimmed(), &ok) : AValue.toInt(&ok);
        if (ok)
            AResult = v;
        return ok;
    }
    case QMetaType::Double: {
        const double v = isText ? fileLocale.toDouble(text.trimmed(), &ok) : AValue.toDouble(&ok);
        if (ok)
            AResult = v;
        return ok;
    }
    default:
        if (!AValue.canConvert<QString>())
            return false;
        // An empty string is left as null, so Locate with an empty key finds nothing in a text
        // column.
        if (!AValue.toString().isEmpty())
            AResult = AValue.toString();
        return true;
    }
}

// Builds the table and fills it from a resource compiled into the program. Either the caller gets
// a fully loaded table or an EQvError is thrown, and the half-built table is freed on the way out.
std::unique_ptr<TFireTable> LoadFireTable(const QString &AName, const QString &AFile,
                                          std::vector<TFireTableColumn> AColumns)
{
    auto table = std::make_unique<TFireTable>(AName, std::move(AColumns));
    QFile file(QStringLiteral(":/firedata/") + AFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Встроенный справочник «%1» не найден.").arg(AName));
    // The file is opened without the text flag, so carriage returns arrive here unchanged and
    // LoadCsv strips them. The content must be UTF-8.
    table->LoadCsv(QString::fromUtf8(file.readAll()));
    return table;
}

// The layout shared by the two-column tables: a text key and a number named "Val". ANameField has
// to be spelled exactly as in the file's header, since LoadCsv compares the names with case.
std::vector<TFireTableColumn> FireNameValColumns(const QString &ANameField, const QString &ANameCaption,
                                                 const QString &AValCaption)
{
    return {{ANameField, ANameCaption, QMetaType::QString},
            {QStringLiteral("Val"), AValCaption, QMetaType::Double}};
}

TFireTableColumn FireRealColumn(const char *AField)
{
    // The field name doubles as the caption until the caller sets another one.
    return {QString::fromLatin1(AField), QString::fromLatin1(AField), QMetaType::Double};
}

// The value columns of a typical load, all needed for a row to count as having data.
constexpr const char *QuessarValueFields[] = {"Q", "Vl", "Fud", "Dm", "Lo2", "CO2", "CO", "HCl"};

} // namespace

// ---- TFireTable --------------------------------------------------------------------------------

TFireTable::TFireTable(const QString &AName, std::vector<TFireTableColumn> AColumns)
    : FName(AName), FColumns(std::move(AColumns))
{
}

// Case is ignored, so "ID" and "Id" reach the same column. An unknown name gives -1, which
// Value(int, int) accepts and answers with null.
int TFireTable::ColumnIndex(const QString &AField) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (FColumns[i].Name.compare(AField, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TFireTable::Value(int ARow, int AColumn) const
{
    // Anything out of range gives null, not an error, so a -1 from ColumnIndex or Locate may be
    // passed in.
    if (ARow < 0 || ARow >= RowCount() || AColumn < 0 || AColumn >= ColumnCount())
        return QVariant();
    // A calculated column is worked out anew on every call; its cell in FRows stays null. The
    // function may read other columns of the row, but reading its own would recurse without end.
    if (FColumns[AColumn].Calculate)
        return FColumns[AColumn].Calculate(*this, ARow);
    return FRows[ARow][AColumn];
}

// Gives nullopt for a missing cell or one that is not a number, so callers can tell "no data" from
// a stored 0.
std::optional<double> TFireTable::Real(int ARow, const QString &AField) const
{
    const QVariant v = Value(ARow, AField);
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

QString TFireTable::Text(int ARow, int AColumn) const
{
    const QVariant v = Value(ARow, AColumn);
    if (v.isNull())
        return QString();
    // Indexing FColumns needs no check of its own: Value returned something other than null, so
    // AColumn is in range.
    switch (FColumns[AColumn].Type) {
    case QMetaType::Double:
        return FloatToStr(v.toDouble());
    case QMetaType::Int:
        return QString::number(v.toInt());
    default:
        return v.toString();
    }
}

// Scans from the top and returns the first match, so a later row with the same key is never found.
// Calculated columns can be searched too, since cells are read through Value.
int TFireTable::Locate(const QString &AField, const QVariant &AValue, bool AIgnoreCase) const
{
    const int col = ColumnIndex(AField);
    QVariant key;
    // The key is converted to the column's type first, so the text "12" finds the integer 12. A
    // key that does not fit the type, or is blank, ends the search with -1.
    if (col < 0 || !ToFireColumnType(FColumns[col], AValue, key) || key.isNull())
        return -1;
    for (int row = 0; row < RowCount(); ++row) {
        const QVariant cell = Value(row, col);
        // Without this skip an empty number cell would convert to 0 and match a key of 0.
        if (cell.isNull())
            continue;
        switch (FColumns[col].Type) {
        case QMetaType::Int:
            if (cell.toInt() == key.toInt())
                return row;
            break;
        case QMetaType::Double:
            // Exact comparison with no tolerance: a key that differs in its last bit is not found.
            if (cell.toDouble() == key.toDouble())
                return row;
            break;
        default:
            if (cell.toString().compare(key.toString(),
                                        AIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
                return row;
        }
    }
    return -1;
}

// Expects a header naming the stored columns in order, then one record per line. Blank lines and
// lines starting with "#" are skipped anywhere. Any error throws and leaves the previous rows in
// place.
void TFireTable::LoadCsv(const QString &AText)
{
    std::vector<int> stored; // the columns the file holds, in order
    // Maps a field's position in the file to its column index. For cdsRoomQuality the calculated
    // NameQ is left out, so its four columns give stored = {0, 1, 2} and each line must have three
    // fields.
    for (int i = 0; i < ColumnCount(); ++i)
        if (!FColumns[i].Calculate)
            stored.push_back(i);

    std::vector<QList<QVariant>> rows;
    bool headerSeen = false;
    // Lines are cut before quotes are looked at, so a quoted field cannot contain a line break. A
    // newline at the end of the file gives one empty last line, which is skipped.
    const QStringList lines = AText.split(u'\n');
    QStringList fields;
    for (int lineNo = 1; lineNo <= lines.size(); ++lineNo) {
        QString line = lines[lineNo - 1];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (!SplitCsvLine(line, fields))
            RaiseBadFireTable(FName, lineNo, QStringLiteral("ошибка в кавычках"));
        // This must come before the loops below, which index fields by the positions in stored.
        if (fields.size() != int(stored.size()))
            RaiseBadFireTable(FName, lineNo,
                              QStringLiteral("полей %1 вместо %2").arg(fields.size()).arg(stored.size()));
        if (!headerSeen) {
            // Names are compared with case and in order. Two swapped number columns, such as CO
            // and CO2, would otherwise load without any error and give wrong values.
            for (size_t i = 0; i < stored.size(); ++i)
                if (fields[int(i)] != FColumns[stored[i]].Name)
                    RaiseBadFireTable(FName, lineNo,
                                      QStringLiteral("столбец «%1» вместо «%2»")
                                          .arg(fields[int(i)], FColumns[stored[i]].Name));
            headerSeen = true;
            continue;
        }
        // One null cell per table column, the calculated ones included, so that column indexes are
        // valid for every row. Only the stored columns are filled.
        QList<QVariant> cells(ColumnCount());
        for (size_t i = 0; i < stored.size(); ++i) {
            const TFireTableColumn &column = FColumns[stored[i]];
            if (!ToFireColumnType(column, fields[int(i)], cells[stored[i]]))
                RaiseBadFireTable(FName, lineNo,
                                  QStringLiteral("значение «%1» поля «%2» не является числом")
                                      .arg(fields[int(i)], column.Name));
        }
        rows.push_back(std::move(cells));
    }
    if (!headerSeen)
        RaiseBadFireTable(FName, lines.size(), QStringLiteral("нет строки заголовка"));
    // Only a table read to the end replaces the rows.
    FRows = std::move(rows);
}

// ---- TFireTableModel ---------------------------------------------------------------------------

TFireTableModel::TFireTableModel(const TFireTable &ATable, const QString &ANoDataText, QObject *AParent)
    : QAbstractTableModel(AParent), FTable(ATable), FNoDataText(ANoDataText)
{
}

int TFireTableModel::rowCount(const QModelIndex &AParent) const
{
    // The table is flat: only the invisible root has rows, and a cell reports no children.
    return AParent.isValid() ? 0 : FTable.RowCount();
}

int TFireTableModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : FTable.ColumnCount();
}

QVariant TFireTableModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!checkIndex(AIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    switch (ARole) {
    case Qt::DisplayRole: {
        const QVariant v = FTable.Value(AIndex.row(), AIndex.column());
        // The null test is on the value, not on its text, so the substitute appears only for cells
        // without data.
        return v.isNull() ? FNoDataText : FTable.Text(AIndex.row(), AIndex.column());
    }
    case Qt::EditRole:
        // The value in its own type, without the formatting that the display role applies.
        return FTable.Value(AIndex.row(), AIndex.column());
    default:
        return QVariant();
    }
}

QVariant TFireTableModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (ARole != Qt::DisplayRole)
        return QVariant();
    // Rows are numbered from 1 for the user, while the model counts them from 0.
    if (AOrientation == Qt::Vertical)
        return ASection + 1;
    if (ASection < 0 || ASection >= FTable.ColumnCount())
        return QVariant();
    return FTable.Column(ASection).Caption;
}

// ---- TDataModule_FireParams --------------------------------------------------------------------

TDataModule_FireParams::TDataModule_FireParams()
{
    const auto text = [](const char *AField) {
        return TFireTableColumn{QString::fromLatin1(AField), QString::fromLatin1(AField), QMetaType::QString};
    };
    const auto integer = [](const char *AField) {
        return TFireTableColumn{QString::fromLatin1(AField), QString::fromLatin1(AField), QMetaType::Int};
    };
    const QString material = QStringLiteral("Горючий материал");
    // Headers the user reads in the pick lists, not the field names.
    const auto captioned = [](TFireTableColumn AColumn, const char *ACaption) {
        // AColumn is a copy, so the column passed in keeps its caption. Captions are decoded as
        // UTF-8 because they hold Cyrillic, unlike the Latin field names.
        AColumn.Caption = QString::fromUtf8(ACaption);
        return AColumn;
    };

    // In this and the following tables the column list must follow the order of the file's header,
    // or LoadCsv throws.
    FDSQuessar =
        LoadFireTable(QStringLiteral("DSQuessar"), QStringLiteral("quessar.csv"),
                      {integer("ID"), captioned(text("Name"), "Горючая нагрузка"),
                       captioned(FireRealColumn("Q"), "Теплота сгорания, МДж/кг"),
                       captioned(FireRealColumn("Vl"), "Скорость распространения пламени, м/с"),
                       captioned(FireRealColumn("Fud"), "Скорость выгорания, кг/(м2·с)"),
                       captioned(FireRealColumn("Dm"), "Дымообразующая способность, Нп·м2/кг"),
                       captioned(FireRealColumn("Lo2"), "Потребление кислорода, кг/кг"),
                       captioned(FireRealColumn("CO2"), "Выделение CO2, кг/кг"),
                       captioned(FireRealColumn("CO"), "Выделение CO, кг/кг"),
                       captioned(FireRealColumn("HCl"), "Выделение HCl, кг/кг"), integer("LiteraturaID")});
    FDSNizshTeplSgor = LoadFireTable(
        QStringLiteral("DSNizshTeplSgor"), QStringLiteral("nizshteplsgor.csv"),
        FireNameValColumns(QStringLiteral("Name"), material, QStringLiteral("Теплота сгорания, МДж*кг^-1")));
    FDSLinSkRasprPlam =
        LoadFireTable(QStringLiteral("DSLinSkRasprPlam"), QStringLiteral("linskrasprplam.csv"),
                      FireNameValColumns(QStringLiteral("Name"), QStringLiteral("Объект"),
                                         QStringLiteral("Значение скорости, м/мин")));
    FDSSV = LoadFireTable(QStringLiteral("DSSV"), QStringLiteral("skorvig.csv"),
                          FireNameValColumns(QStringLiteral("Name"), material,
                                             QStringLiteral("Скорость выгорания, кг*м^-2*с^-1")));
    FDSUdRashKisl =
        LoadFireTable(QStringLiteral("DSUdRashKisl"), QStringLiteral("udrashkisl.csv"),
                      FireNameValColumns(QStringLiteral("Name"), QStringLiteral("Материалы, вещества"),
                                         QStringLiteral("Удельный расход кислорода, кг/кг")));
    std::vector<TFireTableColumn> gases{
        {QStringLiteral("Name"), QStringLiteral("Материал"), QMetaType::QString}};
    // Adds eight number columns after Name, so each line of the file needs nine fields. The order
    // of the gases here is the order required in the file.
    for (const char *gas : {"CO2", "CO", "HCl", "HCN", "COCl2", "NO2", "H2S", "SO2"})
        gases.push_back({QString::fromLatin1(gas), QStringLiteral("Макс. выход для %1 кг/кг").arg(gas),
                         QMetaType::Double});
    FDSUdVihodToksGazov = LoadFireTable(QStringLiteral("DSUdVihodToksGazov"),
                                        QStringLiteral("udvihodtoksgazov.csv"), std::move(gases));
    // The limits stay text, decimal comma included: nothing computes with them.
    FDSPRED =
        LoadFireTable(QStringLiteral("DSPRED"), QStringLiteral("pred.csv"),
                      {{QStringLiteral("Name"), QStringLiteral("токсичный газ"), QMetaType::QString},
                       {QStringLiteral("pred"), QStringLiteral("Предельно допустимое содержание, кг*м^-3"),
                        QMetaType::QString}});
    // The lower-case "name" matters: the header check is case-sensitive, although look-ups through
    // ColumnIndex are not.
    FDSKtDimoobr = LoadFireTable(QStringLiteral("DSKtDimoobr"), QStringLiteral("ktdimoobr.csv"),
                                 FireNameValColumns(QStringLiteral("name"), QStringLiteral("Материал"),
                                                    QStringLiteral("Коэффициент дымообразования")));
    FDSktPolnGor = LoadFireTable(QStringLiteral("DSktPolnGor"), QStringLiteral("ktpolngor.csv"),
                                 FireNameValColumns(QStringLiteral("Name"), QStringLiteral("Материал"),
                                                    QStringLiteral("Коэффициент полноты сгорания")));
    TFireTableColumn nameQ = text("NameQ");
    nameQ.Calculate = [](const TFireTable &ATable, int ARow) -> QVariant {
        // A missing Q is shown as if it were 0, so this text does not tell the two apart.
        return cdsRoomQualityCalcFields(ATable.Text(ARow, QStringLiteral("Name")),
                                        ATable.Real(ARow, QStringLiteral("Q")).value_or(0));
    };
    FcdsRoomQuality =
        LoadFireTable(QStringLiteral("cdsRoomQuality"), QStringLiteral("roomquality.csv"),
                      {integer("Id"), captioned(text("Name"), "Назначение помещения"),
                       captioned(FireRealColumn("Q"), "Частота возникновения пожара, 1/(м2·год)"), nameQ});

    // The tables must be loaded by now, as each model is built on a dereferenced table pointer.
    // Only this model gets a text for cells without data; the others show them empty.
    FQuessar = std::make_unique<TFireTableModel>(*FDSQuessar, QuessarNoDataText);
    FNizshTeplSgor = std::make_unique<TFireTableModel>(*FDSNizshTeplSgor, QString());
    FLinSkRasprPlam = std::make_unique<TFireTableModel>(*FDSLinSkRasprPlam, QString());
    FSkorVig = std::make_unique<TFireTableModel>(*FDSSV, QString());
    FUdRashKisl = std::make_unique<TFireTableModel>(*FDSUdRashKisl, QString());
    FUdVihodToksGazov = std::make_unique<TFireTableModel>(*FDSUdVihodToksGazov, QString());
    FPRED = std::make_unique<TFireTableModel>(*FDSPRED, QString());
    FKtDimoobr = std::make_unique<TFireTableModel>(*FDSKtDimoobr, QString());
    FktPolnGor = std::make_unique<TFireTableModel>(*FDSktPolnGor, QString());
    FRoomQuality = std::make_unique<TFireTableModel>(*FcdsRoomQuality, QString());
}

TDataModule_FireParams::~TDataModule_FireParams() = default;

TDataModule_FireParams &TDataModule_FireParams::Instance()
{
    // Built on the first call, once even if several threads arrive together. If the constructor
    // throws, nothing is kept and the next call tries again.
    static TDataModule_FireParams module;
    return module;
}

int TDataModule_FireParams::QuessarIDByGorNagruzkaText(const QString &Value) const
{
    // A read-only look-up: no current row moves, so a picker bound to the table stays put.
    const int row = FDSQuessar->Locate(QStringLiteral("Name"), Value, true);
    // No match, or an empty Value, gives -1. With repeated names the first row wins.
    return row < 0 ? -1 : FDSQuessar->Value(row, QStringLiteral("ID")).toInt();
}

int TDataModule_FireParams::QuessarLiteraturaIdById(int Id) const
{
    const int row = FDSQuessar->Locate(QStringLiteral("ID"), Id);
    const QVariant v = FDSQuessar->Value(row, QStringLiteral("LiteraturaID"));
    // An unknown Id and an empty LiteraturaID both come out as -1, so the caller cannot tell them
    // apart.
    return v.isNull() ? -1 : v.toInt();
}

// A single empty value cell is enough for false, while a stored 0 counts as data. Name and
// LiteraturaID are not considered.
bool TDataModule_FireParams::QuessarHasData(int Id) const
{
    const int row = FDSQuessar->Locate(QStringLiteral("ID"), Id);
    if (row < 0)
        return false;
    for (const char *field : QuessarValueFields)
        if (!FDSQuessar->Real(row, QString::fromLatin1(field)))
            return false;
    return true;
}

std::optional<TQuessarValues> TDataModule_FireParams::QuessarValuesById(int Id) const
{
    // This check is what allows the unconditional dereference in the lambda below: it proves that
    // the row exists and that all eight values are present. A field added to the reads there must
    // also go into QuessarValueFields.
    if (!QuessarHasData(Id))
        return std::nullopt;
    const TFireTable &t = *FDSQuessar;
    // The same search as in QuessarHasData, so it lands on the very row that was checked.
    const int row = t.Locate(QStringLiteral("ID"), Id);
    const auto real = [&](const char *AField) { return *t.Real(row, QString::fromLatin1(AField)); };
    TQuessarValues v;
    v.ID = Id;
    v.Name = t.Text(row, QStringLiteral("Name"));
    v.Q = real("Q");
    v.Vl = real("Vl");
    v.Fud = real("Fud");
    v.Dm = real("Dm");
    v.Lo2 = real("Lo2");
    v.CO2 = real("CO2");
    v.CO = real("CO");
    v.HCl = real("HCl");
    // An empty LiteraturaID becomes 0 here, whereas QuessarLiteraturaIdById gives -1 for it.
    v.LiteraturaID = t.Value(row, QStringLiteral("LiteraturaID")).toInt();
    return v;
}

QString TDataModule_FireParams::RoomQualityNameById(int Id, bool WithQ) const
{
    const QString none = QStringLiteral("-");
    // Zero and negative Ids give the dash without a search, even if the table had such a row.
    if (Id <= 0)
        return none;
    const int row = FcdsRoomQuality->Locate(QStringLiteral("Id"), Id);
    if (row < 0)
        return none;
    // NameQ is the calculated column, so its text is composed at this call from the row's Name and
    // Q.
    return FcdsRoomQuality->Text(row, WithQ ? QStringLiteral("NameQ") : QStringLiteral("Name"));
}

QString TDataModule_FireParams::cdsRoomQualityCalcFields(const QString &AName, double AQ)
{
    return AName + QStringLiteral(", Q = ") + FloatToStr(AQ);
}

// ---- TRoomKindList -----------------------------------------------------------------------------

TRoomKindList &TRoomKindList::Instance()
{
    // The list is filled inside the initializer, so no caller can see it half built.
    static TRoomKindList list = [] {
        TRoomKindList created;
        created.Add(0, QStringLiteral("Помещение"));
        created.Add(1, QStringLiteral("Коридор"));
        created.Add(2, QStringLiteral("Лестничная клетка"));
        return created;
    }();
    return list;
}
