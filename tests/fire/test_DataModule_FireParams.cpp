// The built-in fire reference tables: row counts and the rows the editor relies on, the typical-load
// look-ups, the room purposes, rows without data (never read as 0) and the CSV reader that loads
// them, which must refuse a damaged table rather than load part of it.
#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "fire/u_DataModule_FireParams.h"

#include <QRegularExpression>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// The tests share this one instance, so they only read from it; a change made in one test would
// reach the others.
TDataModule_FireParams &DM()
{
    return TDataModule_FireParams::Instance();
}

} // namespace

TEST(TDataModule_FireParams, EveryTableHasItsRowsAndColumns)
{
    // NameColumn is the column that holds the row's name: 1 where a key column comes first, 0 in
    // the tables that start with the name.
    struct Case {
        const TFireTable &Table;
        TFireTableModel *Model;
        int Rows, Columns, NameColumn;
    };
    TDataModule_FireParams &dm = DM();
    const Case cases[] = {
        {dm.DSQuessar(), dm.Quessar(), 80, 11, 1},
        {dm.DSNizshTeplSgor(), dm.NizshTeplSgor(), 18, 2, 0},
        {dm.DSLinSkRasprPlam(), dm.LinSkRasprPlam(), 37, 2, 0},
        {dm.DSSV(), dm.SkorVig(), 16, 2, 0},
        {dm.DSUdRashKisl(), dm.UdRashKisl(), 26, 2, 0},
        {dm.DSUdVihodToksGazov(), dm.UdVihodToksGazov(), 17, 9, 0},
        {dm.DSPRED(), dm.PRED(), 8, 2, 0},
        {dm.DSKtDimoobr(), dm.KtDimoobr(), 26, 2, 0},
        {dm.DSktPolnGor(), dm.ktPolnGor(), 45, 2, 0},
        {dm.cdsRoomQuality(), dm.RoomQuality(), 12, 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Table.Name().toStdString());
        EXPECT_EQ(c.Table.RowCount(), c.Rows);
        EXPECT_EQ(c.Table.ColumnCount(), c.Columns);
        // ASSERT rather than EXPECT, because the next lines dereference the pointer and a null
        // model would crash the run.
        ASSERT_NE(c.Model, nullptr);
        // Addresses are compared, not contents: the model has to show this very table. A model on
        // a copy would have equal counts and still pass the two checks below.
        EXPECT_EQ(&c.Model->Table(), &c.Table);
        EXPECT_EQ(c.Model->rowCount(), c.Rows);
        EXPECT_EQ(c.Model->columnCount(), c.Columns);
        // Every row has its name: an empty one would show a blank line in the picker.
        for (int row = 0; row < c.Table.RowCount(); ++row)
            EXPECT_FALSE(c.Table.Text(row, c.NameColumn).isEmpty()) << "row " << row;
    }
    // A second call must return the same object, or references taken from the first call would
    // point at other tables.
    EXPECT_EQ(&TDataModule_FireParams::Instance(), &dm);
}

TEST(TDataModule_FireParams, TypicalLoadsKeepTheirIdsSourcesAndTellingValues)
{
    const TFireTable &t = DM().DSQuessar();
    // IDs run from 1 without gaps, so the row is always the ID less one. The later tests rely on
    // this when they turn an ID into a row.
    for (int row = 0; row < t.RowCount(); ++row) {
        const int id = row + 1;
        EXPECT_EQ(t.Value(row, QStringLiteral("ID")).toInt(), id);
        // The source changes between rows 65 and 66: ID 66 still belongs to source 1, ID 67 is the
        // first of source 2.
        EXPECT_EQ(DM().QuessarLiteraturaIdById(id), id <= 66 ? 1 : 2) << id;
    }

    struct Row {
        int Id;
        double Q, Vl, Fud, Dm, Lo2, CO2, CO, HCl;
        int Lit;
        const char *Name;
    };
    // The sample takes four loads from each source. IDs 10 and 25 have a Vl in the hundreds while
    // the others stay far below 1, so a shifted row or column cannot go unnoticed.
    const Row rows[] = {
        {1, 13.8, 0.0108, 0.0145, 270, 1.03, 0.203, 0.0022, 0.014, 1,
         "Здания I-II ст. огнест.; мебель+бытовые изделия"},
        {10, 26.6, 812.8, 0.033, 88.1, 2.304, 1.912, 0.262, 0, 1,
         "Лекарств. препарат; этил. спирт+глицерин (0.95+0.05)"},
        {22, 30.7, 0.0071, 0.0244, 521, 2.19, 0.65, 0.1295, 0.0202, 1,
         "Кабельный подвал/поток; кабели АВВГ+АПВГ"},
        {25, 43.2, 745, 0.0585, 256, 3.405, 2.92, 0.175, 0, 1, "Бензин А-76"},
        {67, 13.8, 0.0045, 0.0145, 270, 1.03, 0.203, 0.0022, 0.014, 2,
         "Жилые помещения гостиниц, общежитий и т. д."},
        {74, 14.0, 0.0045, 0.0137, 47.7, 1.369, 1.478, 0.03, 0.0058, 2,
         "Административные помещения, учебные классы школ, ВУЗов, кабинеты поликлиник"},
        {75, 15.8, 0.0055, 0.015, 270, 1.25, 0.85, 0.043, 0.023, 2, "Магазины"},
        {77, 31.7, 0.0068, 0.023, 487, 2.64, 1.3, 0.097, 0.011, 2, "Стоянки легковых автомобилей"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Id);
        const std::optional<TQuessarValues> v = DM().QuessarValuesById(r.Id);
        // The fields below are read through the optional, which is undefined when it is empty, so
        // the test has to stop here in that case.
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->ID, r.Id);
        EXPECT_EQ(v->Name, QString::fromUtf8(r.Name));
        EXPECT_DOUBLE_EQ(v->Q, r.Q);
        EXPECT_DOUBLE_EQ(v->Vl, r.Vl);
        EXPECT_DOUBLE_EQ(v->Fud, r.Fud);
        EXPECT_DOUBLE_EQ(v->Dm, r.Dm);
        EXPECT_DOUBLE_EQ(v->Lo2, r.Lo2);
        EXPECT_DOUBLE_EQ(v->CO2, r.CO2);
        EXPECT_DOUBLE_EQ(v->CO, r.CO);
        EXPECT_DOUBLE_EQ(v->HCl, r.HCl);
        EXPECT_EQ(v->LiteraturaID, r.Lit);
        // The picker shows the same figures the look-up hands out.
        EXPECT_EQ(DM().Quessar()->index(r.Id - 1, 3).data().toString(), FloatToStr(r.Vl));
    }
}

TEST(TDataModule_FireParams, OnlyTheSourcedTypicalLoadsHaveData)
{
    // The IDs are gathered into a set and compared as a whole, so a load that lost its data and
    // one that gained some both fail, and the message shows both sets.
    std::set<int> withData;
    for (int id = 1; id <= 80; ++id)
        if (DM().QuessarHasData(id))
            withData.insert(id);
    // Four loads of the first source and the 14 from 67 to 80 make 18 with data; the other 62 have
    // only a name and a source.
    std::set<int> expected{1, 10, 22, 25};
    for (int id = 67; id <= 80; ++id)
        expected.insert(id);
    EXPECT_EQ(withData, expected);
    // 0 and 81 lie just outside the valid range, and -1 is what the look-up by name returns when
    // it finds nothing. Passing that result straight on must give a plain false.
    for (int id : {0, -1, 81})
        EXPECT_FALSE(DM().QuessarHasData(id)) << id;

    // A liquid load keeps its density where a solid one has the flame speed.
    for (int id : {10, 25})
        EXPECT_GE(DM().QuessarValuesById(id)->Vl, 745) << id;
    // For a solid load Vl is a small fraction of 1, so the bound of 745 above tells the two
    // meanings of the column apart.
    EXPECT_DOUBLE_EQ(DM().QuessarValuesById(78)->Vl, 0.0136);
}

// Missing data can be asked for in several ways: the flag, the look-up by ID, the table cell and
// the model cell. They have to agree, or one path would hand out a 0 that another reports as
// missing.
TEST(TDataModule_FireParams, ARowWithoutDataRefusesToFill)
{
    // The whole text is compared, so a change to the wording shown to the user has to be made here
    // as well.
    EXPECT_EQ(QuessarNoDataMessage,
              QStringLiteral(
                  "Для выбранной пожарной нагрузки в справочнике нет данных. Введите значения вручную."));
    const TFireTable &t = DM().DSQuessar();
    // ID 2 follows a load with data, 23 lies between two that have it (22 and 25), and 66 is the
    // last one before the filled block that starts at 67.
    for (int id : {2, 23, 66}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(DM().QuessarHasData(id));
        EXPECT_FALSE(DM().QuessarValuesById(id).has_value());
        const int row = id - 1;
        // These eight fields, with the ID, the name and the source, make up the 11 columns of the
        // table, so no figure of the row is left unchecked.
        for (const char *field : {"Q", "Vl", "Fud", "Dm", "Lo2", "CO2", "CO", "HCl"}) {
            const QString f = QString::fromLatin1(field);
            // A null variant turns into 0 when converted to a number, so the null itself is
            // checked here, and Real must return an empty optional instead of a value.
            EXPECT_TRUE(t.Value(row, f).isNull()) << field;
            EXPECT_FALSE(t.Real(row, f).has_value()) << field;
            // Qt treats a null and an empty string as equal, so either one passes.
            EXPECT_EQ(t.Text(row, f), QString()) << field;
            const QModelIndex cell = DM().Quessar()->index(row, t.ColumnIndex(f));
            // The placeholder belongs to the display role only. The edit role stays null, so code
            // that reads the cell as a value never receives the placeholder text.
            EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QuessarNoDataText) << field;
            EXPECT_TRUE(cell.data(Qt::EditRole).isNull()) << field;
        }
        // Its name and source are known all the same.
        EXPECT_FALSE(t.Text(row, QStringLiteral("Name")).isEmpty());
        EXPECT_EQ(DM().QuessarLiteraturaIdById(id), 1);
    }
    // An unknown ID gives the same empty result as a row without data, so a caller cannot tell the
    // two apart by the optional alone.
    EXPECT_FALSE(DM().QuessarValuesById(0).has_value());
    EXPECT_FALSE(DM().QuessarValuesById(81).has_value());
}

TEST(TDataModule_FireParams, TypicalLoadLookUps)
{
    struct ByName {
        const char *Value;
        int Id;
    };
    // The name must match over its full length, but case is ignored, for Cyrillic letters too.
    // Anything else, the empty text included, gives -1.
    const ByName byName[] = {
        {"Бензин А-76", 25},
        {"бензин а-76", 25},
        {"ЗДАНИЯ I-II СТ. ОГНЕСТ.; МЕБЕЛЬ+БЫТОВЫЕ ИЗДЕЛИЯ", 1},
        {"спортзалы", 80},
        {"Бензин", -1},       // only the start of a name
        {"Бензин А-76 ", -1}, // a trailing blank is part of the text
        {"", -1},
    };
    for (const ByName &c : byName)
        EXPECT_EQ(DM().QuessarIDByGorNagruzkaText(QString::fromUtf8(c.Value)), c.Id) << c.Value;

    // Names are unique, so each one finds its own row.
    const TFireTable &t = DM().DSQuessar();
    // Were two names to differ only in case, one of them would return the ID of the other and fail
    // here.
    for (int row = 0; row < t.RowCount(); ++row)
        EXPECT_EQ(DM().QuessarIDByGorNagruzkaText(t.Text(row, QStringLiteral("Name"))), row + 1);

    // An unknown ID gives -1 and not 0, so it cannot be mistaken for a source number.
    for (int id : {0, 81, -1, 1000})
        EXPECT_EQ(DM().QuessarLiteraturaIdById(id), -1) << id;
    EXPECT_EQ(DM().QuessarLiteraturaIdById(1), 1);
    EXPECT_EQ(DM().QuessarLiteraturaIdById(66), 1);
    EXPECT_EQ(DM().QuessarLiteraturaIdById(67), 2);
    EXPECT_EQ(DM().QuessarLiteraturaIdById(80), 2);
}

TEST(TDataModule_FireParams, RoomQualityNames)
{
    // The expected texts below use a decimal point, so the number format is set here instead of
    // being taken from the system the test runs on.
    TFormatSettingsScope dot(u'.');
    struct Case {
        int Id;
        bool WithQ;
        const char *Expected;
    };
    // The valid names have the IDs 1 to 11; 0, negative IDs and 12 give a dash with or without Q.
    // 0.00009 is written out while 6E-6 takes the exponent form, which pins the switch between the
    // two notations.
    const Case cases[] = {
        {0, false, "-"},
        {0, true, "-"}, // "Не указано" has the ID 0 and is never named
        {-3, true, "-"},
        {12, false, "-"},
        {11, false, "Информация отсутствует"},
        {11, true, "Информация отсутствует, Q = 0.00009"},
        {4, true, "Инструментально-механические цеха, Q = 6E-6"},
        {1, false, "Электростанции"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DM().RoomQualityNameById(c.Id, c.WithQ), QString::fromUtf8(c.Expected))
            << c.Id << " " << c.WithQ;

    const TFireTable &t = DM().cdsRoomQuality();
    // Here the IDs start at 0, so the row equals the ID, unlike in the typical loads, where it is
    // one less.
    for (int row = 0; row < t.RowCount(); ++row) {
        EXPECT_EQ(t.Value(row, QStringLiteral("Id")).toInt(), row);
        // NameQ is derived from Name and Q, so it must equal what the function builds from the
        // two. Real is dereferenced unchecked, which requires a Q in every row, be it 0.
        EXPECT_EQ(t.Text(row, QStringLiteral("NameQ")),
                  TDataModule_FireParams::cdsRoomQualityCalcFields(t.Text(row, QStringLiteral("Name")),
                                                                   *t.Real(row, QStringLiteral("Q"))));
    }
    // The table does build a text for row 0, although the look-up by ID answers a dash for it.
    EXPECT_EQ(t.Text(0, QStringLiteral("NameQ")), QStringLiteral("Не указано, Q = 0"));
    EXPECT_DOUBLE_EQ(*t.Real(4, QStringLiteral("Q")), 6e-06);

    // The text of Q follows the number format in force when it is read, not when it was loaded.
    TFormatSettingsScope comma(u',');
    // The same table was read with a decimal point a few lines above. A text stored at that time
    // would still contain the point and fail here.
    EXPECT_EQ(DM().RoomQualityNameById(1, true), QStringLiteral("Электростанции, Q = 0,000022"));
    EXPECT_EQ(DM().RoomQuality()->index(1, 3).data().toString(),
              QStringLiteral("Электростанции, Q = 0,000022"));
}

// Texts stay exactly as the tables have them, misprints and doubled blanks included, and each
// table ends where it should.
TEST(TDataModule_FireParams, ReferenceRowsKeepTheirTextsAndValues)
{
    // The name is read from column 0 and the value by field name, because the gas table has
    // several value columns and the others a single one called Val.
    struct Case {
        const TFireTable &Table;
        int Row;
        const char *Name;
        const char *Field;
        double Val;
    };
    TDataModule_FireParams &dm = DM();
    // The last row of each table listed here is among the cases, such as row 17 of the 18 in the
    // first one. A row lost or added further up shifts it and is noticed.
    const Case cases[] = {
        {dm.DSNizshTeplSgor(), 3,
         "Древесина в штабелях (пиломатериалы, высотой слоя 4…8 м, при плотности укладки 0,2…0,3 и влажности "
         "12…14%.",
         "Val", 16.6},
        {dm.DSNizshTeplSgor(), 14, "Пенополиурета", "Val", 24.3},
        {dm.DSNizshTeplSgor(), 17, "Хлопок разрыхленный", "Val", 15.7},
        {dm.DSLinSkRasprPlam(), 0, "Административные здания", "Val", 0.025},
        {dm.DSLinSkRasprPlam(), 36, "Школы, лечебные учреждения (III,IV степень огнестойкости)", "Val", 3.0},
        {dm.DSSV(), 13, "Торфоплиты в штабелях (влажность в 9...12%)", "Val", 0.318},
        {dm.DSSV(), 15, "Хлопок разрыхленный", "Val", 0.0024},
        {dm.DSUdRashKisl(), 8, "Подвешенные ткани  по горизонтали", "Val", 1.2},
        {dm.DSUdRashKisl(), 25, "Этиловый спирт", "Val", 2.0},
        {dm.DSUdVihodToksGazov(), 4, "Хлопок", "CO2", 0.57},
        {dm.DSUdVihodToksGazov(), 16, "Чехольная ткань для отделки вагонов", "HCN", 0.0068},
        {dm.DSKtDimoobr(), 0, "Пиломатериалы лиственных пород + три слоя лака ПФ - 283", "Val", 53},
        {dm.DSKtDimoobr(), 21, "Пенопласт марки ППУ - 316м", "Val", 757},
        {dm.DSKtDimoobr(), 25, "Ткань мебельная полушерстяная", "Val", 116},
        {dm.DSktPolnGor(), 38, "Толоул", "Val", 0.85},
        {dm.DSktPolnGor(), 44, "Этиленглюколь", "Val", 0.97},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Table.Name().toStdString() + " " + std::to_string(c.Row));
        EXPECT_EQ(c.Table.Text(c.Row, 0), QString::fromUtf8(c.Name));
        const std::optional<double> v = c.Table.Real(c.Row, QString::fromLatin1(c.Field));
        // The value is dereferenced on the next line, so a missing one must end the test first.
        ASSERT_TRUE(v.has_value());
        EXPECT_DOUBLE_EQ(*v, c.Val);
    }

    // Only four gases have yields at all; the others are empty, not 0.
    const TFireTable &gases = dm.DSUdVihodToksGazov();
    for (int row = 0; row < gases.RowCount(); ++row)
        for (const char *gas : {"COCl2", "NO2", "H2S", "SO2"})
            EXPECT_TRUE(gases.Value(row, QString::fromLatin1(gas)).isNull()) << row << gas;
    // A gas that has yields can still lack one for a single material: row 0 has no CO2, while row
    // 4 has 0.57.
    EXPECT_TRUE(gases.Value(0, QStringLiteral("CO2")).isNull());
    EXPECT_EQ(dm.UdVihodToksGazov()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Макс. выход для CO2 кг/кг"));
    EXPECT_EQ(dm.NizshTeplSgor()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Теплота сгорания, МДж*кг^-1"));

    // The limits are text with a decimal comma, as stored.
    const TFireTable &pred = dm.DSPRED();
    EXPECT_EQ(pred.Text(4, QStringLiteral("Name")), QStringLiteral("COHl2"));
    // The column has to be text. As a number column it could not take "0,11", since the reader
    // refuses a value with a decimal comma.
    EXPECT_EQ(pred.Value(0, QStringLiteral("pred")).typeId(), QMetaType::QString);
    EXPECT_EQ(pred.Text(0, QStringLiteral("pred")), QStringLiteral("0,11"));
    EXPECT_EQ(pred.Text(7, QStringLiteral("pred")), QStringLiteral("0,008"));
}

// The pick lists show Russian headers to the user, never the field names ("Name", "Q", "Val").
TEST(TDataModule_FireParams, PickListHeadersAreRussian)
{
    TDataModule_FireParams &dm = TDataModule_FireParams::Instance();
    TFireTableModel *models[] = {dm.Quessar(),    dm.NizshTeplSgor(),    dm.LinSkRasprPlam(), dm.SkorVig(),
                                 dm.UdRashKisl(), dm.UdVihodToksGazov(), dm.PRED(),           dm.KtDimoobr(),
                                 dm.ktPolnGor(),  dm.RoomQuality()};
    // Ё and ё are named separately because Unicode places them outside the range from А to я. One
    // Cyrillic letter is enough, so a header may also contain Latin ones, as in "CO2".
    const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    for (TFireTableModel *m : models) {
        for (int c = 0; c < m->columnCount(); ++c) {
            // The skip below ignores the case of the key's name, so a column called "Id" is left
            // out just like "ID".
            const QString name = m->Table().Column(c).Name;
            // Keys and computed columns the lists never show.
            if (name.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0 ||
                name == QStringLiteral("LiteraturaID") || name == QStringLiteral("NameQ"))
                continue;
            const QString header = m->headerData(c, Qt::Horizontal).toString();
            EXPECT_TRUE(header.contains(cyrillic)) << m->Table().Name().toStdString() << " "
                                                   << name.toStdString() << ": " << header.toStdString();
        }
    }
    // The loop above would accept a header with a wrong unit, so one header is compared in full.
    EXPECT_EQ(dm.Quessar()
                  ->headerData(dm.Quessar()->Table().ColumnIndex(QStringLiteral("Q")), Qt::Horizontal)
                  .toString(),
              QStringLiteral("Теплота сгорания, МДж/кг"));
}

TEST(TFireTable, ReadsQuotedFieldsAndEmptyCells)
{
    // A small table with one column of each type lets the reader be tested apart from the built-in
    // data.
    TFireTable t(QStringLiteral("T"), {{QStringLiteral("Id"), QStringLiteral("Id"), QMetaType::Int},
                                       {QStringLiteral("Name"), QStringLiteral("Name"), QMetaType::QString},
                                       {QStringLiteral("Val"), QStringLiteral("Val"), QMetaType::Double}});
    // The text mixes what the reader has to accept: a comment containing a comma, both kinds of
    // line end, a blank line, a comma and doubled quotes inside a quoted field, and a last line
    // without a line end. Three rows must remain.
    t.LoadCsv(QStringLiteral("# comment, with a comma\r\n"
                             "Id,Name,Val\r\n"
                             "1,\"a, \"\"b\"\"\",0.5\r\n"
                             "\n"
                             "2,plain,\r\n"
                             "3,\"\",-1e-3"));
    ASSERT_EQ(t.RowCount(), 3);
    EXPECT_EQ(t.Text(0, 1), QStringLiteral("a, \"b\""));
    // The column was declared as "Val"; field names are found whatever their case.
    EXPECT_DOUBLE_EQ(*t.Real(0, QStringLiteral("val")), 0.5);
    // The line "2,plain," ends in a comma, which still counts as a third, empty field. Without
    // that comma the row would be too short and be refused.
    EXPECT_TRUE(t.Value(1, 2).isNull());
    EXPECT_FALSE(t.Real(1, QStringLiteral("Val")).has_value());
    // A quoted empty text is read as null too, just like a cell with nothing in it.
    EXPECT_TRUE(t.Value(2, 1).isNull());
    EXPECT_DOUBLE_EQ(*t.Real(2, QStringLiteral("Val")), -0.001);
    // With three rows and three columns, index 3 is the first one past the end in both directions.
    // It gives null instead of failing.
    EXPECT_TRUE(t.Value(3, 0).isNull());
    EXPECT_TRUE(t.Value(0, 3).isNull());
    EXPECT_EQ(t.ColumnIndex(QStringLiteral("NAME")), 1);
    EXPECT_EQ(t.ColumnIndex(QStringLiteral("Nam")), -1);

    // Locate returns the row and not the key: the ID 2 stands in row 1.
    EXPECT_EQ(t.Locate(QStringLiteral("Id"), 2), 1);
    EXPECT_EQ(t.Locate(QStringLiteral("Val"), -0.001), 2);
    // Text is compared with case by default; the third argument of the next call turns that off.
    EXPECT_EQ(t.Locate(QStringLiteral("Name"), QStringLiteral("PLAIN")), -1);
    EXPECT_EQ(t.Locate(QStringLiteral("Name"), QStringLiteral("PLAIN"), true), 1);
    // An empty cell is no 0 and is never found as one.
    EXPECT_EQ(t.Locate(QStringLiteral("Val"), 0.0), -1);
    // An unknown field gives the same -1 as a value that was not found, without an exception.
    EXPECT_EQ(t.Locate(QStringLiteral("Missing"), 1), -1);
}

TEST(TFireTable, RefusesADamagedTableAndKeepsItsRows)
{
    struct Case {
        const char *Csv;
        const char *Message;
    };
    const Case cases[] = {
        {"Id,Val\n1,2\n3\n", "(строка 3): полей 1 вместо 2"},
        {"Id,Val\n1,x\n", "(строка 2): значение «x» поля «Val» не является числом"},
        {"Id,Val\n1.5,2\n", "значение «1.5» поля «Id» не является числом"},
        {"Id,Val\n1,\"2\n", "(строка 2): ошибка в кавычках"},
        {"Id,Val\n1,\"2\"x\n", "ошибка в кавычках"},
        {"Val,Id\n1,2\n", "(строка 1): столбец «Val» вместо «Id»"},
        {"# only a comment\n", "нет строки заголовка"},
        {"", "нет строки заголовка"},
        {"Id,Val\n1,0,5\n", "полей 3 вместо 2"}, // a decimal comma splits the field
        {"Id,Val\n1,\"1,005\"\n", "значение «1,005» поля «Val» не является числом"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Csv);
        TFireTable t(QStringLiteral("Тест"),
                     {{QStringLiteral("Id"), QStringLiteral("Id"), QMetaType::Int},
                      {QStringLiteral("Val"), QStringLiteral("Val"), QMetaType::Double}});
        // A good row is loaded first, so that the failed load has something it could destroy.
        t.LoadCsv(QStringLiteral("Id,Val\n7,7.5\n"));
        try {
            t.LoadCsv(QString::fromUtf8(c.Csv));
            // Reached only if the load did not throw. The failure does not end the test, so the
            // rows are still checked below.
            ADD_FAILURE() << "no error";
        } catch (const EQvError &e) {
            // The message has to name the table, since the same reader loads many of them.
            EXPECT_THAT(e.message().toStdString(),
                        testing::HasSubstr("Встроенный справочник «Тест» повреждён"));
            EXPECT_THAT(e.message().toStdString(), testing::HasSubstr(c.Message));
        }
        // The old row must be the only one left. In the first case the line "1,2" is valid and
        // comes before the damaged one, so a reader that stored rows as it went would leave it
        // behind.
        ASSERT_EQ(t.RowCount(), 1);
        EXPECT_DOUBLE_EQ(*t.Real(0, QStringLiteral("Val")), 7.5);
    }
}

TEST(TRoomKindList, ThreeKindsInIdOrder)
{
    const TRoomKindList &kinds = TRoomKindList::Instance();
    // The size is checked first because the lines below index into the list.
    ASSERT_EQ(kinds.size(), 3);
    // The index in the list equals the ID, so a kind can be picked directly by its ID.
    EXPECT_EQ(kinds[1].Id, 1);
    EXPECT_EQ(kinds[1].Name, QStringLiteral("Коридор"));
    EXPECT_EQ(kinds[2].Name, QStringLiteral("Лестничная клетка"));
    EXPECT_EQ(&TRoomKindList::Instance(), &kinds);
}
