// The normative picker tables: how a ".rrt" file is read and refused, what the shipped tables
// hold, and what the two picker dialogs answer, also through the public-building inputs.
#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "common/RecordingPrompts.h"
#include "risk/uRrtTable.h"
#include "risk/ui/FrameRisks.h"
#include "risk/ui/fRiskPickers.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a table file in code page 1251 from its lines. The final line break ends the last line,
// so an empty last string still counts as a line: "1", "2", "a", "" gives two cells, the second
// one empty.
QByteArray RrtBytes(const QStringList &ALines)
{
    return StrToCp1251(ALines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Returns the refusal text, or an empty string when the table is accepted. Another kind of
// exception passes through and fails the test. The fixed file name is the one the messages are
// checked for.
QString RrtError(const QByteArray &AData)
{
    try {
        ParseRrtTable(AData, QStringLiteral("table1.rrt"));
    } catch (const EQvError &E) {
        return E.message();
    }
    return QString();
}

} // namespace

TEST(RrtTable, CellsRunColumnByColumnInCodePage1251)
{
    const TRrtTable t =
        ParseRrtTable(RrtBytes({"3 столбца", "2", "Тип", "Школа", "Q", "0.0116", "Доп", "нет данных"}),
                      QStringLiteral("t.rrt"));
    ASSERT_EQ(t.ColCount, 3);
    ASSERT_EQ(t.RowCount, 2);
    EXPECT_EQ(t.Cell(0, 0), QStringLiteral("Тип"));
    EXPECT_EQ(t.Cell(0, 1), QStringLiteral("Школа"));
    EXPECT_EQ(t.Cell(1, 0), QStringLiteral("Q"));
    EXPECT_EQ(t.Cell(1, 1), QStringLiteral("0.0116"));
    EXPECT_EQ(t.Cell(2, 1), QStringLiteral("нет данных"));

    // Plain line feeds, no final one, and a file saved as UTF-8 with its mark.
    const TRrtTable lf = ParseRrtTable(QByteArray("\xEF\xBB\xBF") + QStringLiteral("1\n2\nА\nБ").toUtf8(),
                                       QStringLiteral("t.rrt"));
    // The last cell has no line break after it and must still be read.
    EXPECT_EQ(lf.Columns[0], (QStringList{"А", "Б"}));
}

TEST(RrtTable, DamagedFilesAreRefusedWithTheirName)
{
    struct TCase {
        QStringList Lines;
        const char *Detail;
    };
    // Zero, negative, non-numeric, oversized and empty counts, then too few cells: 2 columns by 2
    // rows need 4 and only 3 are given. A count that is a number is quoted bare in the message,
    // anything else inside «».
    const TCase cases[] = {
        {{"0", "2"}, "число столбцов 0"},
        {{"-2", "2", "a", "b"}, "число столбцов -2"},
        {{"два", "2", "a", "b"}, "число столбцов «два»"},
        {{"100000", "1"}, "число столбцов 100000"},
        {{"1", "0"}, "число строк 0"},
        {{"1", ""}, "число строк «»"},
        {{"2", "2", "a", "b", "c"}, "ячеек 3 из 4"},
    };
    for (const TCase &c : cases) {
        const QString error = RrtError(RrtBytes(c.Lines));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Файл \"table1.rrt\" повреждён: ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Detail))) << error.toStdString() << " / " << c.Detail;
        EXPECT_TRUE(error.endsWith(QLatin1Char('.')));
    }
    // An empty last cell is still a cell.
    EXPECT_EQ(RrtError(RrtBytes({"1", "2", "a", ""})), QString());
}

TEST(RrtTable, OnlyTheStartTimePickerDropsALastRowWithAnEmptyHeader)
{
    // Column 0 is "Класс", "Ф2" and an empty string, column 1 is "Время", "3" and "5", so the last
    // row has a value but no header. The frequency picker keeps all 3 rows; the start time picker
    // shows 2.
    TRrtTable table =
        ParseRrtTable(RrtBytes({"2", "3", "Класс", "Ф2", "", "Время", "3", "5"}), QStringLiteral("t"));
    TODlg1 frequency(nullptr, table);
    EXPECT_EQ(frequency.Grid()->rowCount(), 3);
    TODlg2 start(nullptr, table);
    EXPECT_EQ(start.Grid()->rowCount(), 2);
    // The grid takes the row first, while Cell and SelectCell take the column first.
    EXPECT_EQ(start.Grid()->item(1, 1)->text(), QStringLiteral("3"));
}

TEST(RrtTable, LongCellsWrapAndTheirRowGrowsButNeverShrinks)
{
    const QString longText = QStringLiteral("Здания организаций общественного питания ").repeated(6);
    const TRrtTable table = ParseRrtTable(RrtBytes({"2", "3", "Тип", "Кафе", longText, "Q", "0.01", "0.02"}),
                                          QStringLiteral("t"));
    TODlg1 dialog(nullptr, table);
    QTableWidget *grid = dialog.Grid();
    const int shortRow = grid->rowHeight(1);
    const int longRow = grid->rowHeight(2);
    EXPECT_GT(longRow, 2 * shortRow);
    // Measures the wrapped text independently of the delegate, in the column width less 4 pixels.
    // The height of 100000 is only there so that it never limits the result.
    const QRect text = grid->fontMetrics().boundingRect(QRect(0, 0, grid->columnWidth(0) - 4, 100000),
                                                        Qt::AlignHCenter | Qt::TextWordWrap, longText);
    // The row must hold the whole wrapped text and at least 10 pixels more.
    EXPECT_GE(longRow, text.height() + 10);
    grid->item(2, 0)->setText(QStringLiteral("Кафе"));
    // With the short text the row would need far less height, but GrowRows only ever raises a row,
    // so the old height has to stay.
    TWordWrapDelegate::GrowRows(grid);
    EXPECT_EQ(grid->rowHeight(2), longRow);
}

// Every value the program ships is a positive number or says that there is none, and each table
// names its normative source.
TEST(RrtTable, ShippedTablesHoldNumbersAndTheirSource)
{
    for (const char *name : {"table1.rrt", "table2.rrt"}) {
        const TRrtTable t = LoadRrtTable(QString::fromLatin1(name));
        ASSERT_GE(t.ColCount, 2) << name;
        ASSERT_GE(t.RowCount, 2) << name;
        EXPECT_TRUE(t.Cell(0, 0).contains(QStringLiteral("приказ МЧС России"))) << name;
        // Starts at 1 in both directions: row 0 holds the column headers, column 0 the row names,
        // and their shared corner names the source.
        for (int c = 1; c < t.ColCount; ++c)
            for (int r = 1; r < t.RowCount; ++r) {
                const QString cell = t.Cell(c, r);
                // A cell that states there is no value is exempt from the number checks.
                if (cell == QStringLiteral("нет данных"))
                    continue;
                // Stops the test before a text that is not a number gets converted on the next
                // line.
                ASSERT_TRUE(IsFloatStr(cell)) << name << " " << c << ":" << r;
                EXPECT_GT(StrToFloatAnySep(cell), 0) << name << " " << c << ":" << r;
                EXPECT_FALSE(t.Cell(0, r).trimmed().isEmpty()) << name << " row " << r;
            }
    }
    const TRrtTable frequency = LoadRrtTable(QStringLiteral("table2.rrt"));
    // The header row is counted too, so this means 24 building types.
    EXPECT_EQ(frequency.RowCount, 25);
    EXPECT_EQ(frequency.Cell(1, 1), QStringLiteral("0.0116")); // general education, 1.16·10⁻²
}

// Runs the pickers without a user. Prompts hands each dialog to Run, which a test sets before
// opening a picker and may replace between two pickers.
class TRiskPickersTest : public testing::Test {
protected:
    TRiskPickersTest()
    {
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Shown << APrompt.Text;
        };
        // Looks Run up at the moment a dialog opens, so a later assignment takes effect. While Run
        // is empty, dialogs are rejected.
        Prompts.Run = [this](QDialog &ADialog) { return Run ? Run(ADialog) : int(QDialog::Rejected); };
    }

    TRecordingPrompts Prompts;
    QStringList Shown;
    std::function<int(QDialog &)> Run;
};

TEST_F(TRiskPickersTest, FrequencyPickerAnswersTheChosenCellOrTheFirstOne)
{
    QString value, name;
    // Accepts without choosing anything, so the answer must come from the first data row.
    Run = [](QDialog &) { return int(QDialog::Accepted); };
    ASSERT_TRUE(TODlg1::SelectValue(nullptr, value, name));
    EXPECT_EQ(value, QStringLiteral("0.0116"));
    EXPECT_EQ(name, QStringLiteral("Общеобразовательные организации"));

    Run = [](QDialog &ADialog) {
        // The cast to a reference throws if some other dialog was opened, so a wrong picker cannot
        // pass unnoticed.
        auto &dialog = dynamic_cast<TODlg1 &>(ADialog);
        // A click on the header row or column chooses nothing.
        QTest::mouseClick(dialog.Grid()->viewport(), Qt::LeftButton, {},
                          dialog.Grid()->visualRect(dialog.Grid()->model()->index(0, 1)).center());
        // Still false after the click on the header cell in row 0; an accept now would give the
        // first data row again.
        EXPECT_FALSE(dialog.sch);
        // Column 1, row 8: the value comes from this cell, the name from column 0 of the same row.
        dialog.SelectCell(1, 8);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(TODlg1::SelectValue(nullptr, value, name));
    EXPECT_EQ(value, QStringLiteral("0.0203"));
    EXPECT_EQ(name, QStringLiteral("Здания розничной торговли"));

    Run = [](QDialog &ADialog) {
        dynamic_cast<TODlg1 &>(ADialog).SelectCell(1, 3);
        return int(QDialog::Rejected);
    };
    // Filled beforehand to show that a rejected picker clears both outputs, even though a cell had
    // been selected in it.
    value = QStringLiteral("x");
    EXPECT_FALSE(TODlg1::SelectValue(nullptr, value, name));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(TRiskPickersTest, StartTimePickerWithoutAChoiceGivesTheFireRoomTimeInTheLocaleForm)
{
    // Sets the comma as the decimal separator while the test runs, so that the calculated time is
    // expected as "0,084".
    const TFormatSettingsScope comma(QLatin1Char(','));
    QString value;
    Run = [](QDialog &) { return int(QDialog::Accepted); };
    ASSERT_TRUE(TODlg2::SelectValue(nullptr, value));
    // 5.01 / 60 = 0.0835, rounded to three decimals.
    EXPECT_EQ(value, QStringLiteral("0,084")); // (0.01 · 1 m² + 5) / 60

    TODlg2 dialog;
    // 0.01 * 1000 = 10, so the time is 15 / 60 = 0.25. SelectedValue calculates it on request; the
    // dialog need not be run.
    dialog.FireRoomAr = 1000; // (10 + 5) / 60
    EXPECT_EQ(dialog.SelectedValue(), QStringLiteral("0,25"));
    dialog.SelectCell(1, 3);
    // A chosen cell takes precedence over the calculated time and is returned as the table has it.
    EXPECT_EQ(dialog.SelectedValue(), QStringLiteral("3"));
}

TEST_F(TRiskPickersTest, PublicInputsTakeThePickedFrequencyAndRefuseADamagedTable)
{
    TfrRisks frame;
    // Starts on the other option, so that the index of 0 expected below can only come from the
    // pick.
    frame.RadioGroup1->SetItemIndex(1);
    Run = [](QDialog &ADialog) {
        dynamic_cast<TODlg1 &>(ADialog).SelectCell(1, 11);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(frame.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(frame.RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(frame.QpEdit->text(), QStringLiteral("0.0281"));
    EXPECT_EQ(frame.edBuildingName->text(), QStringLiteral("Гостиницы, мотели"));
    // Typing a frequency by hand drops the building type.
    QTest::keyClick(frame.QpEdit, Qt::Key_1);
    EXPECT_TRUE(frame.edBuildingName->text().isEmpty());

    // A damaged table beside the program wins over the shipped one and is refused.
    const QString dataDir = GetExeDataPath();
    // Remembers whether the folder is created here, since only then may it be removed at the end.
    const bool madeDir = !QDir(dataDir).exists();
    ASSERT_TRUE(QDir().mkpath(dataDir));
    const QString damaged = dataDir + QStringLiteral("table2.rrt");
    // The file is written and deleted below, so the test must stop if a real table already lies
    // there.
    ASSERT_FALSE(QFile::exists(damaged));
    {
        // The inner block closes the file, and so flushes it, before the picker reads it.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Announces 2 columns by 3 rows, 6 cells, but holds only 2, hence "ячеек 2 из 6" in the
        // message.
        file.write(RrtBytes({"2", "3", "a", "b"}));
    }
    bool ran = false;
    Run = [&ran](QDialog &) {
        ran = true;
        return int(QDialog::Accepted);
    };
    // A known value, to show that the refusal leaves the input untouched.
    frame.QpEdit->setText(QStringLiteral("0.5"));
    QTest::mouseClick(frame.BitBtn1, Qt::LeftButton);
    // Cleaned up before the checks, because a failed ASSERT below would leave the test early and
    // the damaged table would stay for later runs.
    QFile::remove(damaged);
    if (madeDir)
        QDir().rmdir(dataDir);
    // The table is refused while loading, so the dialog never opens and the user sees just the one
    // message.
    EXPECT_FALSE(ran);
    EXPECT_EQ(frame.QpEdit->text(), QStringLiteral("0.5"));
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_EQ(Shown[0], QStringLiteral("Файл \"table2.rrt\" повреждён: ячеек 2 из 6."));
}
