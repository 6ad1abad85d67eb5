#pragma once
// The built-in fire reference tables: typical fire loads, the single-property tables of
// combustible materials the fuel-load editor picks from, the room purposes with their fire
// frequencies and the fixed list of room kinds. The tables are compiled-in CSV files
// (resources/firedata), read once on first use and never written back.
#include <QAbstractTableModel>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TFireTable;

// One column of a reference table: field name, display caption and type (Int, Double or QString).
struct TFireTableColumn {
    TFireTableColumn(const QString &AName, const QString &ACaption,
                     QMetaType::Type AType = QMetaType::QString)
        : Name(AName), Caption(ACaption), Type(AType)
    {
    }

    QString Name;
    QString Caption;
    QMetaType::Type Type = QMetaType::QString;
    // A calculated column is not in the file: its cells come from the row on every read, so they
    // follow the number format in force (as a calculated field of a dataset does).
    std::function<QVariant(const TFireTable &, int)> Calculate;
};

// A small read-only in-memory table. A cell without a value is a null QVariant, so a missing
// figure can never pass for 0. Filled once while loading; after that any thread may read it.
class TFireTable {
public:
    TFireTable(const QString &AName, std::vector<TFireTableColumn> AColumns);

    const QString &Name() const { return FName; }
    int RowCount() const { return int(FRows.size()); }
    int ColumnCount() const { return int(FColumns.size()); }
    const TFireTableColumn &Column(int AColumn) const { return FColumns.at(AColumn); }
    // Index of the field of that name ignoring case; -1 when there is none.
    int ColumnIndex(const QString &AField) const;

    // The cell as stored (or calculated): null without a value. Rows and columns out of range are null too.
    QVariant Value(int ARow, int AColumn) const;
    QVariant Value(int ARow, const QString &AField) const { return Value(ARow, ColumnIndex(AField)); }
    // A real or integer cell as a number; nullopt without a value.
    std::optional<double> Real(int ARow, const QString &AField) const;
    // The cell as the field shows it: reals through FloatToStr, empty without a value.
    QString Text(int ARow, int AColumn) const;
    QString Text(int ARow, const QString &AField) const { return Text(ARow, ColumnIndex(AField)); }

    // First row whose field equals the value (texts ignoring case when asked); -1 when none.
    int Locate(const QString &AField, const QVariant &AValue, bool AIgnoreCase = false) const;

    // Reads the CSV text of the table: '#' comment lines, a header naming the stored columns in
    // order, then one row per line. Raises EQvError naming the table and the line on anything else.
    void LoadCsv(const QString &AText);

private:
    QString FName;
    std::vector<TFireTableColumn> FColumns;
    std::vector<QList<QVariant>> FRows;
};

// The view of one reference table for pickers and grids: headers are the column captions,
// DisplayRole the cell text (the table's no-data text for an empty cell), EditRole the stored
// value (null without a value). GUI thread only.
class TFireTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TFireTableModel(const TFireTable &ATable, const QString &ANoDataText, QObject *AParent = nullptr);

    const TFireTable &Table() const { return FTable; }
    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

private:
    const TFireTable &FTable;
    QString FNoDataText;
};

// Shown by the fuel-load editor when the picked typical load has no values in the table.
inline const QString QuessarNoDataMessage =
    QStringLiteral("Для выбранной пожарной нагрузки в справочнике нет данных. Введите значения вручную.");
// What a picker shows in a typical-load cell without a value.
inline const QString QuessarNoDataText = QStringLiteral("нет данных");

// The zone-model properties of one typical fire load; only rows that have all of them give one.
struct TQuessarValues {
    int ID = 0;
    QString Name;
    double Q = 0;                    // lower heat of combustion, MJ/kg
    double Vl = 0;                   // flame-spread speed, m/s; for a liquid its density, kg/m3
    double Fud = 0;                  // specific mass burning rate, kg/(m2*s)
    double Dm = 0;                   // smoke-generating capacity, Np*m2/kg
    double Lo2 = 0;                  // oxygen per kg of load, kg/kg
    double CO2 = 0, CO = 0, HCl = 0; // released per kg, kg/kg
    int LiteraturaID = 0;
};

// The one module of reference tables. Instance() loads every table on first use, which must be on
// the GUI thread (a broken compiled-in table raises EQvError); the tables are read-only, the models
// are GUI thread only.
class TDataModule_FireParams {
public:
    TDataModule_FireParams();
    ~TDataModule_FireParams();
    TDataModule_FireParams(const TDataModule_FireParams &) = delete;
    TDataModule_FireParams &operator=(const TDataModule_FireParams &) = delete;

    static TDataModule_FireParams &Instance();

    // The tables.
    const TFireTable &DSQuessar() const { return *FDSQuessar; }
    const TFireTable &DSNizshTeplSgor() const { return *FDSNizshTeplSgor; }
    const TFireTable &DSLinSkRasprPlam() const { return *FDSLinSkRasprPlam; }
    const TFireTable &DSSV() const { return *FDSSV; }
    const TFireTable &DSUdRashKisl() const { return *FDSUdRashKisl; }
    const TFireTable &DSUdVihodToksGazov() const { return *FDSUdVihodToksGazov; }
    const TFireTable &DSPRED() const { return *FDSPRED; }
    const TFireTable &DSKtDimoobr() const { return *FDSKtDimoobr; }
    const TFireTable &DSktPolnGor() const { return *FDSktPolnGor; }
    const TFireTable &cdsRoomQuality() const { return *FcdsRoomQuality; }

    // The data sources the pickers bind to, under the tables' data-source names.
    TFireTableModel *Quessar() { return FQuessar.get(); }
    TFireTableModel *NizshTeplSgor() { return FNizshTeplSgor.get(); }
    TFireTableModel *LinSkRasprPlam() { return FLinSkRasprPlam.get(); }
    TFireTableModel *SkorVig() { return FSkorVig.get(); }
    TFireTableModel *UdRashKisl() { return FUdRashKisl.get(); }
    TFireTableModel *UdVihodToksGazov() { return FUdVihodToksGazov.get(); }
    TFireTableModel *PRED() { return FPRED.get(); }
    TFireTableModel *KtDimoobr() { return FKtDimoobr.get(); }
    TFireTableModel *ktPolnGor() { return FktPolnGor.get(); }
    // The room purposes for the room dialog's list (no data source of its own in the original).
    TFireTableModel *RoomQuality() { return FRoomQuality.get(); }

    // ID of the typical load whose name equals the value ignoring case; -1 when none.
    int QuessarIDByGorNagruzkaText(const QString &Value) const;
    // LiteraturaID of the typical load with that ID; -1 when none.
    int QuessarLiteraturaIdById(int Id) const;
    // Whether the typical load with that ID has all its values; false for an unknown ID.
    bool QuessarHasData(int Id) const;
    // The values of the typical load with that ID; nullopt when it is unknown or has no data,
    // in which case the editor shows QuessarNoDataMessage and fills nothing.
    std::optional<TQuessarValues> QuessarValuesById(int Id) const;

    // "-" for an ID of 0 or below or not found; otherwise the room purpose's NameQ when the
    // frequency is asked for, else its Name.
    QString RoomQualityNameById(int Id, bool WithQ) const;
    // The calculated NameQ of a room purpose: Name + ", Q = " + the text of Q.
    static QString cdsRoomQualityCalcFields(const QString &AName, double AQ);

private:
    std::unique_ptr<TFireTable> FDSQuessar, FDSNizshTeplSgor, FDSLinSkRasprPlam, FDSSV, FDSUdRashKisl,
        FDSUdVihodToksGazov, FDSPRED, FDSKtDimoobr, FDSktPolnGor, FcdsRoomQuality;
    std::unique_ptr<TFireTableModel> FQuessar, FNizshTeplSgor, FLinSkRasprPlam, FSkorVig, FUdRashKisl,
        FUdVihodToksGazov, FPRED, FKtDimoobr, FktPolnGor, FRoomQuality;
};

// The fixed list of room kinds: 0 "Помещение", 1 "Коридор", 2 "Лестничная клетка".
struct TRoomKind {
    int Id = 0;
    QString Name;
};

class TRoomKindList : public QList<TRoomKind> {
public:
    // The one list, filled on first use. GUI thread only.
    static TRoomKindList &Instance();
    void Add(int AId, const QString &AName) { append(TRoomKind{AId, AName}); }
};
