// Edits inside a table walk again only the rows they touch. After every edit of long random
// sequences the story kept up that way must be the one a fresh walk of the same XML gives.
#include "common/TestHelpers.h"

#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "report/WordRtf.h"
#include "report/WordStoryCheck.h"

#include <QTemporaryDir>

#include <random>

namespace {

QByteArray IncrPara(const QByteArray &Text)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + Text + "</w:t></w:r></w:p>";
}

// A template table of ARows × AColumns cells "r.c", the first column's cells of rows 2-3 merged
// downwards as a template may bring them.
QByteArray IncrTable(int ARows, int AColumns)
{
    QByteArray t = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (int c = 0; c < AColumns; ++c)
        t += "<w:gridCol w:w=\"1500\"/>";
    t += "</w:tblGrid>";
    for (int r = 1; r <= ARows; ++r) {
        t += "<w:tr>";
        for (int c = 1; c <= AColumns; ++c) {
            const QByteArray merge =
                c == 1 && (r == 2 || r == 3)
                    ? QByteArray(r == 2 ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>")
                    : QByteArray();
            t += "<w:tc><w:tcPr><w:tcW w:w=\"1500\" w:type=\"dxa\"/>" + merge + "</w:tcPr>" +
                 IncrPara(QByteArray::number(r) + '.' + QByteArray::number(c)) + "</w:tc>";
        }
        t += "</w:tr>";
    }
    return t + "</w:tbl>";
}

void IncrWriteDocx(const QString &AFileName, const QByteArray &ABody)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path() + u'/';
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    WriteTestFile(d + QStringLiteral("[Content_Types].xml"),
                  decl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"rels\" "
                         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                         "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    WriteTestFile(d + QStringLiteral("_rels/.rels"),
                  decl +
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                      "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    WriteTestFile(
        d + QStringLiteral("word/document.xml"),
        decl +
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
            ABody + "<w:sectPr/></w:body></w:document>");
    ZipDirectory(d, AFileName);
}

class WordReportIncrementalTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;

    std::unique_ptr<TWordReport> Open(const QByteArray &ABody)
    {
        const QString name = Dir.path() + QStringLiteral("/incremental.docx");
        IncrWriteDocx(name, ABody);
        auto r = TWordReport::CreateByTemplate(name);
        EXPECT_TRUE(r->IsSupported()) << r->ErrorText().toStdString();
        return r;
    }
};

// Random edits on a table: cell texts (with paragraphs), typing and deleting in cells, rows added,
// merges across and downwards, formatting of rows and cells, numbers with exponents, a nested table,
// and text typed and deleted before and after the table. Rows and columns stay in range; a merge the
// table refuses raises before it changes anything.
void IncrRandomEdits(TWordReport &R, TWordTable T, unsigned ASeed, int ASteps)
{
    std::mt19937 rnd(ASeed);
    const auto pick = [&](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(rnd); };
    const QStringList texts = {QString(), QStringLiteral("x"), QStringLiteral("Помещение 12"),
                               QStringLiteral("две\rстроки"), QStringLiteral("a\nb\nc")};
    for (int step = 0; step < ASteps; ++step) {
        const int row = pick(1, T.Rows());
        const int col = pick(1, T.CellsInRow(row));
        const int op = pick(0, 13);
        switch (op) {
        case 0:
        case 1:
            T.SetCellText(row, col, texts[pick(0, int(texts.size()) - 1)]);
            break;
        case 2:
            T.SelectCell(row, col);
            ASSERT_TRUE(R.InsertRowsBelow(pick(1, 3)));
            break;
        case 3: {
            const int cells = T.CellsInRow(row);
            const int c1 = pick(1, cells), c2 = pick(c1, cells);
            T.Merge(row, c1, row, c2);
            break;
        }
        case 4:
            try {
                T.Merge(row, col, std::min(T.Rows(), row + pick(1, 3)), col);
            } catch (const EQvError &) {
                // Ragged rows below: refused, nothing changed.
            }
            break;
        case 5:
            T.SelectRow(row);
            R.SetSelectionBold(pick(0, 1) == 1);
            break;
        case 6:
            T.SelectCell(row, col);
            R.SetSelectionAlignment(TWordAlign::Center);
            R.SetSelectionCellsVerticalAlignment(TWordVAlign::Bottom);
            break;
        case 7:
            R.InsertFloatAsExpRecord(T, row, col, 1.5e-6 * pick(1, 9));
            break;
        case 8: {
            const auto range = T.CellRange(row, col);
            R.SetSelection(range.first, range.second);
            R.PressDelete();
            break;
        }
        case 9: {
            const auto range = T.CellRange(row, col);
            R.SetSelection(range.second, range.second);
            R.TypeText(QStringLiteral("+"));
            R.PressBackspace();
            R.TypeText(QStringLiteral("абв"));
            if (pick(0, 1))
                R.TypeParagraph();
            break;
        }
        case 10:
            R.SetSelection(pick(0, 2), pick(2, 4));
            R.TypeText(QStringLiteral("до "));
            break;
        case 11: {
            const int end = int(R.StoryText().size());
            R.SetSelection(end - 1, end - 1);
            R.TypeText(QStringLiteral(" после"));
            R.TypeParagraph();
            break;
        }
        case 12:
            // Selections over several rows: their runs are split at both edges.
            R.SetSelection(T.CellRange(row, col).first, T.CellRange(std::min(T.Rows(), row + 2), 1).second);
            R.SetSelectionItalic(true);
            break;
        case 13:
            if (pick(0, 5) == 0) {
                // A table in a cell: the table is walked whole from then on.
                T.SelectCell(row, col);
                R.AddTable(1, 2).SetCellText(1, 2, QStringLiteral("вложенная"));
            }
            break;
        }
        const QString diff = TWordStoryCheck::Verify(R);
        ASSERT_TRUE(diff.isEmpty()) << "seed " << ASeed << ", step " << step << ", edit " << op << ": "
                                    << diff.toStdString();
        ASSERT_TRUE(T.IsValid());
    }
}

TEST_F(WordReportIncrementalTest, RandomEditsOfAnAddedTableKeepTheStoryOfAFreshWalk)
{
    for (unsigned seed : {1u, 7u, 42u, 2024u}) {
        auto r = Open(IncrPara("начало") + IncrPara("{T}") + IncrPara("конец"));
        ASSERT_TRUE(r->Locate(QStringLiteral("{T}"), true));
        TWordTable t = r->AddTable(3, 4);
        ASSERT_TRUE(TWordStoryCheck::Verify(*r).isEmpty()) << TWordStoryCheck::Verify(*r).toStdString();
        IncrRandomEdits(*r, t, seed, 150);
        if (HasFatalFailure())
            return;
    }
}

// A template's table between two others, the story around it on both sides; the neighbours must
// keep their positions while the middle one grows and shrinks.
TEST_F(WordReportIncrementalTest, RandomEditsOfATemplateTableBetweenTables)
{
    for (unsigned seed : {3u, 11u}) {
        auto r =
            Open(IncrTable(2, 2) + IncrPara("перед") + IncrTable(5, 3) + IncrTable(2, 3) + IncrPara("за"));
        ASSERT_EQ(r->TablesCount(), 3);
        ASSERT_TRUE(TWordStoryCheck::Verify(*r).isEmpty());
        IncrRandomEdits(*r, r->Table(2), seed, 150);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(r->Table(1).CellText(2, 2), QStringLiteral("2.2"));
        EXPECT_EQ(r->Table(3).CellText(2, 3), QStringLiteral("2.3"));
        const auto last = r->Table(3).CellRange(2, 3);
        EXPECT_EQ(r->StoryText().mid(last.first, 3), QStringLiteral("2.3"));
    }
}

// The cases the random runs may miss: a table built row by row as the report builders do, read
// back through cell ranges, and a selection that stays where the rows around it moved.
TEST_F(WordReportIncrementalTest, TableBuiltRowByRowReadsBackAndKeepsTheSelection)
{
    auto r = Open(IncrPara("{T}") + IncrPara("конец"));
    ASSERT_TRUE(r->Locate(QStringLiteral("{T}"), true));
    TWordTable t = r->AddTable(1, 3);
    for (int row = 2; row <= 40; ++row) {
        t.SelectCell(row - 1, 1);
        ASSERT_TRUE(r->InsertRowsBelow(1));
        for (int c = 1; c <= 3; ++c)
            t.SetCellText(row, c, QStringLiteral("%1-%2").arg(row).arg(c));
    }
    t.Merge(2, 1, 10, 1);
    t.Merge(11, 2, 11, 3);
    t.SetCellText(1, 2, QStringLiteral("длинный заголовок таблицы"));
    ASSERT_TRUE(TWordStoryCheck::Verify(*r).isEmpty()) << TWordStoryCheck::Verify(*r).toStdString();
    EXPECT_EQ(t.CellText(2, 1), QStringLiteral("2-1\r3-1\r4-1\r5-1\r6-1\r7-1\r8-1\r9-1\r10-1"));
    EXPECT_EQ(t.CellText(11, 2), QStringLiteral("11-2\r11-3"));
    EXPECT_EQ(t.CellsInRow(11), 2);
    for (int row : {12, 25, 40}) {
        const auto range = t.CellRange(row, 3);
        EXPECT_EQ(r->StoryText().mid(range.first, range.second - range.first),
                  QStringLiteral("%1-3").arg(row));
    }
    t.SelectCell(30, 2);
    t.SetCellText(3, 3, QStringLiteral("короче"));
    r->SetSelection(t.CellRange(30, 2).first, t.CellRange(30, 2).second);
    EXPECT_EQ(r->SelectedText(), QStringLiteral("30-2"));
    EXPECT_EQ(r->SelectionRow(), 30);
    EXPECT_TRUE(r->StoryText().endsWith(QStringLiteral("40-3\a\a\rконец\r")));
}

// A long table edited out of order: rows below an edit move only when an edit reaches them, so
// jumps down and back up, edits that shorten a cell, rows added in the middle and merges over
// several rows must all leave every cell where a fresh walk finds it, with its own text.
TEST_F(WordReportIncrementalTest, LongTableEditedOutOfOrderKeepsEveryCellInPlace)
{
    auto r = Open(IncrPara("{T}") + IncrPara("конец"));
    ASSERT_TRUE(r->Locate(QStringLiteral("{T}"), true));
    constexpr int columns = 3;
    TWordTable t = r->AddTable(60, columns);
    std::vector<QStringList> model(60, QStringList(columns, QString()));
    const auto set = [&](int ARow, int ACol, const QString &AText) {
        t.SetCellText(ARow, ACol, AText);
        model[size_t(ARow - 1)][ACol - 1] = AText;
    };
    const auto check = [&](const char *AStep) {
        const QString diff = TWordStoryCheck::Verify(*r);
        ASSERT_TRUE(diff.isEmpty()) << AStep << ": " << diff.toStdString();
    };
    for (int row = 1; row <= 20; ++row)
        for (int c = 1; c <= columns; ++c)
            set(row, c, QStringLiteral("r%1c%2").arg(row).arg(c));
    check("top rows filled");
    set(50, 2, QStringLiteral("далеко внизу"));
    check("jump down");
    set(5, 1, QStringLiteral("снова наверху, текст длиннее прежнего"));
    check("back up");
    set(12, 3, QString());
    set(11, 3, QStringLiteral("x"));
    check("shorter cells");
    t.SelectCell(30, 1);
    ASSERT_TRUE(r->InsertRowsBelow(2));
    model.insert(model.begin() + 30, 2, QStringList(columns, QString()));
    set(31, 2, QStringLiteral("новая строка"));
    check("rows added in the middle");
    set(55, 3, QStringLiteral("после вставки"));
    set(2, 2, QStringLiteral("и опять вверху"));
    check("edits around the added rows");
    t.Merge(40, 1, 42, 1);
    model[39][0] = QString(); // the merged cells were empty
    set(40, 1, QStringLiteral("объединённая"));
    set(62, 3, QStringLiteral("последняя"));
    check("merge and the last row");
    for (int row = 1; row <= t.Rows(); ++row)
        for (int c = 1; c <= columns; ++c) {
            const auto range = t.CellRange(row, c);
            ASSERT_EQ(r->StoryText().mid(range.first, range.second - range.first),
                      model[size_t(row - 1)][c - 1])
                << "cell " << row << ", " << c;
        }
    EXPECT_TRUE(r->StoryText().endsWith(QStringLiteral("последняя\a\a\rконец\r")));
}

} // namespace
