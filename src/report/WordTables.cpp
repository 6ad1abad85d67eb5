// Tables of the main story: the TWordTable handle, tables added at the selection, rows and cells.
#include "report/WordRtfImpl.h"

#include "base/u_Errors.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

using namespace wordml;

namespace {

// WordprocessingML defines the children of w:tcPr as a fixed sequence, so this list follows that
// sequence and ends with a null pointer. It is passed to OrderedChild wherever a cell property is
// written; a new name must go in at its schema position, not at the end.
const char *const CellPropsOrder[] = {
    "w:cnfStyle", "w:tcW",     "w:gridSpan",      "w:hMerge",     "w:vMerge", "w:tcBorders", "w:shd",
    "w:noWrap",   "w:tcMar",   "w:textDirection", "w:tcFitText",  "w:vAlign", "w:hideMark",  "w:headers",
    "w:cellIns",  "w:cellDel", "w:cellMerge",     "w:tcPrChange", nullptr};

// A missing w:tcPr or w:gridSpan reads as 1 through pugixml's empty nodes, and a zero or negative
// value is raised to 1, so loops that sum spans move forward with each cell.
int CellSpan(pugi::xml_node Tc)
{
    return std::max(1, Tc.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
}

// The zero-based grid column is the sum of the spans to the left. In a row with spans 2, 1, 1 the
// third cell starts at 2 + 1 = 3, although its cell index is 2.
int CellGridStart(pugi::xml_node Tc)
{
    int g = 0;
    for (pugi::xml_node c = Tc.previous_sibling("w:tc"); c; c = c.previous_sibling("w:tc"))
        g += CellSpan(c);
    return g;
}

// Finds a cell by where it starts, not by what it covers. With spans 2, 1, grid column 2 gives the
// second cell, while column 1 lies inside the first one and gives an empty node.
pugi::xml_node CellAtGrid(pugi::xml_node Tr, int Grid)
{
    int g = 0;
    for (pugi::xml_node tc : Tr.children("w:tc")) {
        if (g == Grid)
            return tc;
        g += CellSpan(tc);
    }
    return {};
}

// A nested table counts as content even when its cells are blank. A paragraph counts through its
// child elements, with w:pPr left out, so a paragraph that has formatting alone is still empty.
bool CellHasContent(pugi::xml_node Tc)
{
    for (pugi::xml_node c : Tc.children()) {
        if (IsName(c, "w:tbl"))
            return true;
        if (IsName(c, "w:p"))
            for (pugi::xml_node e : c.children())
                if (e.type() == pugi::node_element && !IsName(e, "w:pPr") && HasContent(e))
                    return true;
    }
    return false;
}

// Removes the cell's content, leaving one empty paragraph in the format of its first paragraph and
// first run.
void EmptyCell(pugi::xml_node Tc)
{
    pugi::xml_document keep;
    pugi::xml_node first = Tc.child("w:p");
    // The paragraph properties are copied into a separate document because the loop below deletes
    // the paragraph that owns them.
    pugi::xml_node ppr = first.child("w:pPr") ? keep.append_copy(first.child("w:pPr")) : pugi::xml_node();
    pugi::xml_node runProps = first.child("w:r").child("w:rPr");
    // The next sibling is read before the removal, as a removed node can no longer be followed.
    // w:tcPr stays, so the cell keeps its width, borders and merge marks, and the new paragraph is
    // appended behind it.
    for (pugi::xml_node c = Tc.first_child(); c;) {
        pugi::xml_node n = c.next_sibling();
        if (!IsName(c, "w:tcPr"))
            Tc.remove_child(c);
        c = n;
    }
    pugi::xml_node p = Tc.append_child("w:p");
    if (ppr)
        p.append_copy(ppr);
    if (runProps && !p.child("w:pPr").child("w:rPr")) {
        pugi::xml_node mark = MarkProps(p);
        for (pugi::xml_node c : runProps.children())
            mark.append_copy(c);
    }
}

// Moves the content of From into To: paragraphs of an empty cell are not carried, and an empty To
// gives way to From's content.
void MoveCellContent(pugi::xml_node From, pugi::xml_node To)
{
    // An empty source is left as it is, paragraphs included, so merging blank cells does not pile
    // up blank lines in the target.
    if (!CellHasContent(From))
        return;
    // The blank paragraphs of an empty target are dropped first; otherwise the moved text would
    // start below an empty line.
    if (!CellHasContent(To))
        for (pugi::xml_node c = To.first_child(); c;) {
            pugi::xml_node n = c.next_sibling();
            if (!IsName(c, "w:tcPr"))
                To.remove_child(c);
            c = n;
        }
    // Nodes are moved, not copied, so the source may end up with nothing but w:tcPr. A caller that
    // keeps the source cell has to give it a paragraph again, as Merge does.
    for (pugi::xml_node c = From.first_child(); c;) {
        pugi::xml_node n = c.next_sibling();
        if (!IsName(c, "w:tcPr"))
            To.append_move(c);
        c = n;
    }
}

// Top leaves the switch and shares the final return, which also serves a value outside the
// enumeration.
const char *VAlignName(TWordVAlign A)
{
    switch (A) {
    case TWordVAlign::Center:
        return "center";
    case TWordVAlign::Bottom:
        return "bottom";
    case TWordVAlign::Top:
        break;
    }
    return "top";
}

void SetCellVAlign(pugi::xml_node Tc, TWordVAlign A)
{
    // Removing w:val before appending it leaves one such attribute whether or not the element
    // already had a value.
    pugi::xml_node v = OrderedChild(LeadingProps(Tc, "w:tcPr"), "w:vAlign", CellPropsOrder);
    v.remove_attribute("w:val");
    v.append_attribute("w:val") = VAlignName(A);
}

// A cell without w:vAlign reads as Top, the format's default, and so does a value with no
// counterpart here, such as "both".
TWordVAlign CellVAlign(pugi::xml_node Tc)
{
    const std::string v = Tc.child("w:tcPr").child("w:vAlign").attribute("w:val").value();
    return v == "center" ? TWordVAlign::Center : v == "bottom" ? TWordVAlign::Bottom : TWordVAlign::Top;
}

// The body's tables in document order (nested ones excluded, as the word processor counts them).
std::vector<pugi::xml_node> BodyTables(pugi::xml_node Body)
{
    // The ancestor test drops a table inside another table's cell, while the descendant search
    // still finds tables wrapped in other elements. Next, Index, TablesCount and Table share this
    // list, so their numbering agrees.
    std::vector<pugi::xml_node> out;
    for (pugi::xpath_node x : Body.select_nodes(".//w:tbl[not(ancestor::w:tbl)]"))
        out.push_back(x.node());
    return out;
}

// The usable width of the page in twips: the body's section, else A4 with usual margins.
int TextWidthTwips(pugi::xml_node Body)
{
    // This is the section properties element directly under the body, which describes the last
    // section; those held in paragraphs are not consulted. A page of 12240 with margins of 1440 on
    // both sides gives 9360. Without a page size the result is not positive and the fallback below
    // is used.
    if (pugi::xml_node sect = Body.child("w:sectPr")) {
        // Counted wide: a template may claim any page and margins.
        const qint64 text = qint64(sect.child("w:pgSz").attribute("w:w").as_int(0)) -
                            sect.child("w:pgMar").attribute("w:left").as_int(0) -
                            sect.child("w:pgMar").attribute("w:right").as_int(0);
        if (text > 0 && text <= std::numeric_limits<int>::max())
            return int(text);
    }
    return 9355;
}

// The innermost cell holding the story position, or empty.
pugi::xml_node CellOfPos(const TStoryPos &P)
{
    // A CellEnd position can carry either a cell or a row as its node. At the end of a row there
    // is no cell, so the result is empty and callers that need the row test for w:tr themselves.
    if (P.Kind == TPosKind::CellEnd)
        return IsName(P.Node, "w:tc") ? P.Node : pugi::xml_node();
    // The climb starts at the paragraph's parent and stops at the first cell, so a position in a
    // nested table gives the nested cell rather than the outer one.
    for (pugi::xml_node n = P.Para.parent(); n; n = n.parent())
        if (IsName(n, "w:tc"))
            return n;
    return {};
}

} // namespace

// Counts direct w:tr children, so rows of nested tables do not add to the number. An invalid
// handle gives 0 instead of raising, as in Columns and CellsInRow.
int TWordTable::Rows() const
{
    if (!IsValid())
        return 0;
    int n = 0;
    for (pugi::xml_node tr : pugi::xml_node(FNode).children("w:tr"))
        (void)tr, ++n;
    return n;
}

// The grid decides when it is present, even if a row has fewer cells because of spans. Without it,
// a row with spans 2 and 1 counts as 3 columns.
int TWordTable::Columns() const
{
    if (!IsValid())
        return 0;
    int n = 0;
    for (pugi::xml_node g : pugi::xml_node(FNode).child("w:tblGrid").children("w:gridCol"))
        (void)g, ++n;
    if (n == 0) // no grid: the widest row
        for (pugi::xml_node tr : pugi::xml_node(FNode).children("w:tr")) {
            int w = 0;
            for (pugi::xml_node tc : tr.children("w:tc"))
                w += CellSpan(tc);
            n = std::max(n, w);
        }
    return n;
}

// Rows are numbered from 1, and a row that does not exist gives 0. A cell spanning several grid
// columns counts once, so the result can be lower than Columns().
int TWordTable::CellsInRow(int Row) const
{
    if (!IsValid())
        return 0;
    int r = 0;
    for (pugi::xml_node tr : pugi::xml_node(FNode).children("w:tr"))
        if (++r == Row) {
            int n = 0;
            for (pugi::xml_node tc : tr.children("w:tc"))
                (void)tc, ++n;
            return n;
        }
    return 0;
}

// Gives story positions as a start and an exclusive end. They hold for the current text only: an
// edit can shift them, so they are looked up again for each operation.
std::pair<int, int> TWordTable::CellRange(int Row, int Column) const
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    return FReport->CellStoryRange(FReport->CellNode(pugi::xml_node(FNode), Row, Column));
}

QString TWordTable::CellText(int Row, int Column) const
{
    const auto range = CellRange(Row, Column);
    return FReport->FText.mid(range.first, range.second - range.first);
}

void TWordTable::SetCellText(int Row, int Column, const QString &AText)
{
    const auto range = CellRange(Row, Column);
    FReport->ReplaceRange(range.first, range.second, AText);
    // Whatever selection the replacement leaves is collapsed to its end, so the insertion point
    // stands there with nothing selected.
    FReport->SetSelection(FReport->FSelEnd, FReport->FSelEnd);
}

void TWordTable::SelectCell(int Row, int Column)
{
    const auto range = CellRange(Row, Column);
    FReport->SetSelection(range.first, range.second);
}

void TWordTable::SelectRow(int Row)
{
    CellRange(Row, 1); // raises for a row that is not there
    const pugi::xml_node tr = FReport->CellNode(pugi::xml_node(FNode), Row, 1).parent();
    const auto range = FReport->D->RangeOf(tr);
    // The end is moved one position past the range of the row, the same way InsertRowsBelow
    // selects its new rows.
    FReport->SetSelection(range.first, range.second + 1);
}

void TWordTable::Select()
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    const auto range = FReport->D->RangeOf(pugi::xml_node(FNode));
    FReport->SetSelection(range.first, range.second);
}

void TWordTable::Merge(int Row, int Column, int ToRow, int ToColumn)
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    const pugi::xml_node tbl(FNode);
    pugi::xml_node first = FReport->CellNode(tbl, Row, Column);
    pugi::xml_node last = FReport->CellNode(tbl, ToRow, ToColumn);
    const int r1 = std::min(Row, ToRow), r2 = std::max(Row, ToRow);
    // The rectangle is measured in grid columns, because cell numbers stop matching between rows
    // once cells have spans. g1 is included and g2 is not, and min and max let the two corners
    // come in either order.
    const int g1 = std::min(CellGridStart(first), CellGridStart(last));
    const int g2 = std::max(CellGridStart(first) + CellSpan(first), CellGridStart(last) + CellSpan(last));
    std::vector<pugi::xml_node> rows;
    int r = 0;
    for (pugi::xml_node tr : tbl.children("w:tr"))
        if (++r >= r1 && r <= r2)
            rows.push_back(tr);
    // Check the whole rectangle before touching anything: every row must have cells on its edges.
    for (pugi::xml_node tr : rows) {
        // A row fits when a cell starts exactly at g1 and the spans from there add up exactly to
        // g2. With g1 = 0, g2 = 2 and spans 1, 2 the sum goes 1, 3, so the merge is refused.
        // Testing all rows first means a refusal leaves the table unchanged.
        pugi::xml_node a = CellAtGrid(tr, g1);
        int end = g1;
        for (pugi::xml_node c = a; c && end < g2; c = c.next_sibling("w:tc"))
            end += CellSpan(c);
        if (!a || end != g2)
            throw EQvError(QStringLiteral("Ячейки таблицы отчета (%1, %2) и (%3, %4) нельзя объединить")
                               .arg(Row)
                               .arg(Column)
                               .arg(ToRow)
                               .arg(ToColumn));
    }
    // Across: every row of the rectangle becomes one cell.
    std::vector<pugi::xml_node> heads;
    for (pugi::xml_node tr : rows) {
        pugi::xml_node head = CellAtGrid(tr, g1);
        int span = CellSpan(head);
        int width = head.child("w:tcPr").child("w:tcW").attribute("w:w").as_int(0);
        // The check above guarantees that a next cell exists until the span is filled. Merging
        // three single cells of widths 1000, 1500 and 2000 takes the first to span 3 and width
        // 4500. Content has to be moved before the cell is removed, or it would go with it.
        while (span < g2 - g1) {
            pugi::xml_node next = head.next_sibling("w:tc");
            MoveCellContent(next, head);
            span += CellSpan(next);
            width += next.child("w:tcPr").child("w:tcW").attribute("w:w").as_int(0);
            tr.remove_child(next);
        }
        if (span > 1) {
            pugi::xml_node tcpr = LeadingProps(head, "w:tcPr");
            pugi::xml_node gs = OrderedChild(tcpr, "w:gridSpan", CellPropsOrder);
            gs.remove_attribute("w:val");
            gs.append_attribute("w:val") = span;
            // The width is rewritten when the first cell already has a w:tcW and the sum is
            // positive, so a cell without a stated width does not gain one.
            if (pugi::xml_node w = tcpr.child("w:tcW"); w && width > 0) {
                w.remove_attribute("w:w");
                w.prepend_attribute("w:w") = width;
            }
        }
        heads.push_back(head);
    }
    // Downwards: the first row's cell starts a vertical merge that the others continue.
    if (heads.size() > 1) {
        for (size_t i = 1; i < heads.size(); ++i) {
            // Rows are taken from top to bottom, so the text gathered in the first cell keeps its
            // reading order.
            MoveCellContent(heads[i], heads[0]);
            // A continued cell stays in the row, and the format requires a cell to contain a
            // paragraph; one that gave all its content away gets an empty one.
            if (!heads[i].child("w:p") && !heads[i].child("w:tbl"))
                heads[i].append_child("w:p");
            pugi::xml_node vm = OrderedChild(LeadingProps(heads[i], "w:tcPr"), "w:vMerge", CellPropsOrder);
            // A w:vMerge without a value means that the cell continues the merge above it;
            // "restart" on the first cell, set below, begins it.
            vm.remove_attribute("w:val");
        }
        pugi::xml_node vm = OrderedChild(LeadingProps(heads[0], "w:tcPr"), "w:vMerge", CellPropsOrder);
        vm.remove_attribute("w:val");
        vm.append_attribute("w:val") = "restart";
    }
    // The story is rebuilt for the changed rows before the range is read, since cells and text
    // have moved. The selection is then left collapsed at the start of the merged cell.
    FReport->RebuildNodes(rows.front(), rows.back());
    const auto range = FReport->CellStoryRange(heads[0]);
    FReport->SetSelection(range.first, range.first);
}

void TWordTable::AddColumn(TWordVAlign AVAlign)
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    const pugi::xml_node tbl(FNode);
    // Size is measured before and after the change, because copying, emptying and rescaling cells
    // alter it in ways that are simpler to measure than to add up.
    const TXmlSize before = XmlSizeOf(tbl);
    pugi::xml_node grid = tbl.child("w:tblGrid");
    // The last grid column is duplicated, so the new column begins with the same width. A table
    // without a grid skips this and, as its total below stays 0, the scaling too.
    if (pugi::xml_node col = grid.last_child())
        grid.insert_copy_after(col, col);
    for (pugi::xml_node tr : tbl.children("w:tr")) {
        pugi::xml_node last = tr.last_child();
        // A row may end with elements other than cells, so the search goes back to the last real
        // w:tc. A row that has no cell is passed over.
        while (last && !IsName(last, "w:tc"))
            last = last.previous_sibling();
        if (!last)
            continue;
        pugi::xml_node copy = tr.insert_copy_after(last, last);
        // The copy keeps the other properties of its neighbour, such as borders, shading and
        // vertical merge, but must not span. If the neighbour was 3000 wide with span 3, the new
        // cell gets 3000 / 3 = 1000.
        copy.child("w:tcPr").remove_child("w:gridSpan");
        if (pugi::xml_node span = last.child("w:tcPr").child("w:gridSpan")) {
            // The new cell covers one grid column: its width is that column's.
            if (pugi::xml_node w = copy.child("w:tcPr").child("w:tcW"))
                w.attribute("w:w").set_value(w.attribute("w:w").as_int(0) /
                                             std::max(1, span.attribute("w:val").as_int(1)));
        }
        EmptyCell(copy);
        SetCellVAlign(copy, AVAlign);
    }
    // Keep the table within the text width.
    // Summed wide: a template may claim any width for a column.
    qint64 total = 0;
    for (pugi::xml_node g : grid.children("w:gridCol"))
        total += std::max(0, g.attribute("w:w").as_int(0));
    const int width = TextWidthTwips(FReport->D->Body());
    if (total > width) {
        // Columns shrink in proportion, with the product taken in 64 bits before the division. For
        // a text width of 9355 and a total of 12000, a column of 3000 becomes 2338. The fraction
        // is cut, so the columns can sum to slightly less than the text width. Negative widths
        // become 0.
        auto scale = [&](pugi::xml_attribute A) {
            A.set_value(int(qint64(std::max(0, A.as_int(0))) * width / total));
        };
        for (pugi::xml_node g : grid.children("w:gridCol"))
            scale(g.attribute("w:w"));
        // The factor applies to absolute widths alone; percentage and automatic cell widths are
        // not in twips and stay as they are.
        for (pugi::xml_node tr : tbl.children("w:tr"))
            for (pugi::xml_node tc : tr.children("w:tc"))
                if (pugi::xml_node w = tc.child("w:tcPr").child("w:tcW");
                    w && std::strcmp(w.attribute("w:type").value(), "dxa") == 0)
                    scale(w.attribute("w:w"));
        if (pugi::xml_node w = tbl.child("w:tblPr").child("w:tblW");
            w && std::strcmp(w.attribute("w:type").value(), "dxa") == 0)
            w.attribute("w:w").set_value(width);
    }
    const TXmlSize after = XmlSizeOf(tbl);
    FReport->D->DocumentSize += TXmlSize{after.Bytes - before.Bytes, after.Nodes - before.Nodes};
    FReport->D->PackageBytes += after.Bytes - before.Bytes;
    FReport->RebuildNode(tbl);
}

TWordVAlign TWordTable::CellVerticalAlignment(int Row, int Column) const
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    return CellVAlign(FReport->CellNode(pugi::xml_node(FNode), Row, Column));
}

TWordTable TWordTable::Next() const
{
    if (!IsValid())
        return {};
    const std::vector<pugi::xml_node> tables = BodyTables(FReport->D->Body());
    // Writing the bound as i + 1 keeps it correct for an empty list, where size() - 1 would wrap
    // around. The last table, and a nested one that is not in the list, give an empty handle.
    for (size_t i = 0; i + 1 < tables.size(); ++i)
        if (tables[i].internal_object() == FNode)
            return TWordTable(FReport, tables[i + 1].internal_object());
    return {};
}

// The number starts at 1 and matches what TWordReport::Table expects; 0 means that the handle is
// invalid or its table is not among the body's outer tables.
int TWordTable::Index() const
{
    if (!IsValid())
        return 0;
    const std::vector<pugi::xml_node> tables = BodyTables(FReport->D->Body());
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i].internal_object() == FNode)
            return int(i) + 1;
    return 0;
}

TWordTable TWordTable::CopyAfter()
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    const pugi::xml_node tbl(FNode);
    // A copy of a table doubles it: the report keeps to what it can read back.
    TXmlSize added = XmlSizeOf(tbl);
    added += TXmlSize{64, 5}; // the paragraph between them
    // Room is requested before the tree is touched, so a refusal here leaves the document without
    // a half-made copy.
    FReport->D->MakeRoom(DocumentPart, FReport->D->Document, FReport->D->DocumentSize, added);
    // The paragraph keeps the two tables apart; the word processor joins tables that follow each
    // other directly. The result is the table, the paragraph, then the copy.
    pugi::xml_node blank = tbl.parent().insert_child_after("w:p", tbl);
    SetNodeText(blank.append_child("w:r").append_child("w:t"), QStringLiteral("  "));
    pugi::xml_node copy = tbl.parent().insert_copy_after(tbl, blank);
    FReport->D->DocumentSize += added;
    FReport->D->PackageBytes += added.Bytes;
    // Copied drawings carry the ids of their originals, and ids should be unique within the
    // document, so each copy takes the next free number.
    for (pugi::xpath_node x : copy.select_nodes(".//wp:docPr"))
        x.node().attribute("id").set_value(FReport->D->NextDrawingId++);
    FReport->RebuildNode(tbl);
    return TWordTable(FReport, copy.internal_object());
}

void TWordTable::InsertPageBreakBefore()
{
    if (!IsValid())
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    // The first row's paragraphs break the page: the table moves to a new page whole, and the
    // paragraph before it stays where it was.
    pugi::xml_node tr = pugi::xml_node(FNode).child("w:tr");
    for (pugi::xml_node tc : tr.children("w:tc"))
        for (pugi::xml_node p : tc.children("w:p"))
            OrderedChild(LeadingProps(p, "w:pPr"), "w:pageBreakBefore", ParaPropsOrder);
}

pugi::xml_node TWordReport::CellNode(pugi::xml_node ATable, int Row, int Column) const
{
    // A body table's story lists its rows; a table elsewhere is counted through.
    pugi::xml_node tr;
    // The row list of the story saves counting through a long table. The block's node is compared
    // with the table, since the block found for a node need not be that table itself.
    if (const int b = D->BlockOfNode(ATable); b >= 0 && Row >= 1) {
        const TStoryBlock &block = D->Story.Blocks[size_t(b)];
        if (block.Node == ATable && size_t(Row) <= block.Rows.size())
            tr = pugi::xml_node(block.Rows[size_t(Row - 1)].Node);
    }
    // Reached when the story gave no row. Counting starts at 1, so a row number of 0 or less
    // matches nothing.
    if (!tr) {
        int r = 0;
        for (pugi::xml_node t : ATable.children("w:tr"))
            if (++r == Row) {
                tr = t;
                break;
            }
    }
    // Columns here are cell numbers within the row, not grid columns. A missing row leaves tr
    // empty, the loop then has nothing to visit, and the same error reports a bad row and a bad
    // column.
    int c = 0;
    for (pugi::xml_node tc : tr.children("w:tc"))
        if (++c == Column)
            return tc;
    throw EQvError(QStringLiteral("В таблице отчета нет ячейки (%1, %2)").arg(Row).arg(Column));
}

std::pair<int, int> TWordReport::CellStoryRange(pugi::xml_node ACell) const
{
    return D->RangeOf(ACell);
}

int TWordReport::TablesCount() const
{
    return FLoaded ? int(BodyTables(D->Body()).size()) : 0;
}

// Index counts from 1. With no report loaded the list is empty, so this raises for whatever index
// is given instead of returning an empty handle.
TWordTable TWordReport::Table(int Index)
{
    const std::vector<pugi::xml_node> tables =
        FLoaded ? BodyTables(D->Body()) : std::vector<pugi::xml_node>();
    if (Index < 1 || Index > int(tables.size()))
        throw EQvError(QStringLiteral("В отчете нет таблицы %1").arg(Index));
    return TWordTable(this, tables[size_t(Index - 1)].internal_object());
}

TWordTable TWordReport::AddTable(int ARows, int AColumns, const std::vector<int> &AWidths)
{
    if (!FLoaded)
        return {};
    if (ARows < 1 || AColumns < 1 || ARows > 32767 || AColumns > 63)
        throw EQvError(
            QStringLiteral("Недопустимый размер таблицы отчета: %1 x %2").arg(ARows).arg(AColumns));
    // The font of the selected text, or of the mark where the selection stands.
    pugi::xml_document keep;
    // The run properties are copied aside before DeleteRange, which may remove the very run they
    // come from. If the run has none, those of the paragraph mark are used.
    pugi::xml_node runProps = D->RunAt(FSelStart).child("w:rPr");
    if (!runProps && FSelStart < int(D->Story.size()))
        runProps = D->Story[size_t(FSelStart)].Para.child("w:pPr").child("w:rPr");
    if (runProps)
        keep.append_copy(runProps);
    // The start is remembered here and clamped to the last position afterwards, because the
    // deletion shortens the story.
    const int at = FSelStart;
    DeleteRange(FSelStart, FSelEnd);
    if (D->Story.empty())
        return {};
    const TStoryPos pos = D->Story[size_t(std::min(at, int(D->Story.size()) - 1))];
    // A position at the end of a table row belongs to no paragraph, so there is nothing to split
    // and the insertion is refused.
    pugi::xml_node host = pos.Para;
    if (!host)
        throw EQvError(QStringLiteral("Таблицу отчета нельзя вставить в конец строки таблицы"));
    // Split the host paragraph: what precedes the selection stays before the table.
    pugi::xml_node split = D->InsertionPoint(std::min(at, int(D->Story.size()) - 1));
    // Only elements with content count as text before the table. If there is none, the table goes
    // directly above the host, and no blank paragraph is left over it.
    bool before = false;
    for (pugi::xml_node c = host.first_child(); c && c != split; c = c.next_sibling())
        before |= c.type() == pugi::node_element && !IsName(c, "w:pPr") && HasContent(c);
    pugi::xml_node anchor; // the table goes before this paragraph
    if (!before) {
        anchor = host;
    } else {
        // With the insertion point between "abc" and "def", the host keeps "abc" and the new
        // paragraph takes "def" with the same format. At the very end of the host nothing is
        // moved, and an empty paragraph follows the table.
        pugi::xml_node tail = host.parent().insert_child_after("w:p", host);
        if (pugi::xml_node ppr = host.child("w:pPr")) {
            tail.append_copy(ppr);
            host.child("w:pPr").remove_child("w:sectPr"); // the section ends with the last half
        }
        while (split) {
            pugi::xml_node n = split.next_sibling();
            tail.append_move(split);
            split = n;
        }
        anchor = tail;
    }
    const int textWidth = TextWidthTwips(D->Body());
    // The text width is shared equally, then overridden from the left by the widths given. Three
    // columns in 9355 get 3118 each, for a total of 9354. Surplus entries are ignored, missing
    // ones keep the equal share, and values below 1 become 1.
    std::vector<int> widths(size_t(AColumns), textWidth / AColumns);
    for (size_t i = 0; i < AWidths.size() && i < widths.size(); ++i)
        widths[i] = std::max(1, AWidths[i]);
    int total = 0;
    for (int w : widths)
        total += w;
    pugi::xml_node tbl = anchor.parent().insert_child_before("w:tbl", anchor);
    // The children of w:tblPr are appended in the order the schema demands: width, borders,
    // layout, cell margins. Keep to it when adding a property.
    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    pugi::xml_node tblW = tblPr.append_child("w:tblW");
    tblW.append_attribute("w:w") = total;
    tblW.append_attribute("w:type") = "dxa";
    pugi::xml_node borders = tblPr.append_child("w:tblBorders");
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        b.append_attribute("w:val") = "single";
        b.append_attribute("w:sz") = 4;
        b.append_attribute("w:space") = 0;
        b.append_attribute("w:color") = "auto";
    }
    // Fixed layout makes the word processor use the given column widths instead of fitting them to
    // the text.
    tblPr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
    pugi::xml_node mar = tblPr.append_child("w:tblCellMar");
    for (const char *side : {"w:left", "w:right"}) {
        pugi::xml_node m = mar.append_child(side);
        m.append_attribute("w:w") = 108;
        m.append_attribute("w:type") = "dxa";
    }
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int w : widths)
        grid.append_child("w:gridCol").append_attribute("w:w") = w;
    // The cell paragraph: the host's format without what belongs to the host alone.
    pugi::xml_document cellPara;
    // The model paragraph is built in a document of its own and copied into each cell, so it
    // leaves nothing behind in the report.
    pugi::xml_node p = cellPara.append_child("w:p");
    if (pugi::xml_node ppr = host.child("w:pPr")) {
        pugi::xml_node copy = p.append_copy(ppr);
        // Left in, these would repeat in every cell: a section break, a list number, a page break
        // or an outline level per cell. The mark's w:rPr goes too, because the font saved earlier
        // is written in its place.
        for (const char *own : {"w:sectPr", "w:numPr", "w:pageBreakBefore", "w:keepNext", "w:framePr",
                                "w:outlineLvl", "w:rPr", "w:pPrChange"})
            copy.remove_child(own);
    }
    // Cell text starts at the cell's edge, without the body's first-line indent.
    pugi::xml_node ind = OrderedChild(LeadingProps(p, "w:pPr"), "w:ind", ParaPropsOrder);
    // Old left and first-line values are removed before the zeros are added, so none appears
    // twice. w:start is another name for the left indent and w:hanging overrides w:firstLine, so
    // both must go as well.
    for (const char *a : {"w:left", "w:start", "w:firstLine", "w:hanging"})
        ind.remove_attribute(a);
    ind.append_attribute("w:left") = 0;
    ind.append_attribute("w:firstLine") = 0;
    if (pugi::xml_node rpr = keep.child("w:rPr")) {
        pugi::xml_node mark = MarkProps(p);
        for (pugi::xml_node c : rpr.children())
            mark.append_copy(c);
    }
    for (int r = 0; r < ARows; ++r) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        for (int c = 0; c < AColumns; ++c) {
            pugi::xml_node tc = tr.append_child("w:tc");
            pugi::xml_node tcW = tc.append_child("w:tcPr").append_child("w:tcW");
            tcW.append_attribute("w:w") = widths[size_t(c)];
            tcW.append_attribute("w:type") = "dxa";
            tc.append_copy(p);
        }
    }
    const TXmlSize added = XmlSizeOf(tbl);
    D->DocumentSize += added;
    D->PackageBytes += added.Bytes;
    // The story must know the new table before the range of its first cell can be read; the
    // selection is then placed at the start of that cell.
    RebuildNode(tbl);
    const auto range = CellStoryRange(tbl.child("w:tr").child("w:tc"));
    SetSelection(range.first, range.first);
    return TWordTable(this, tbl.internal_object());
}

TWordTable TWordReport::SelectionTable()
{
    if (!FLoaded || FSelStart >= int(D->Story.size()))
        return {};
    const TStoryPos &p = D->Story[size_t(FSelStart)];
    // The end of a row carries the row itself, while other positions reach it through their cell.
    // Outside a table the cell is empty, its parent is empty too, and an empty handle is returned.
    // In a nested table the inner table is the result.
    pugi::xml_node row =
        p.Kind == TPosKind::CellEnd && IsName(p.Node, "w:tr") ? p.Node : CellOfPos(p).parent();
    if (!row)
        return {};
    return TWordTable(this, row.parent().internal_object());
}

int TWordReport::SelectionRow() const
{
    if (!FLoaded || FSelStart >= int(D->Story.size()))
        return 0;
    const TStoryPos &p = D->Story[size_t(FSelStart)];
    pugi::xml_node row =
        p.Kind == TPosKind::CellEnd && IsName(p.Node, "w:tr") ? p.Node : CellOfPos(p).parent();
    if (!row)
        return 0;
    // Counting back over earlier rows gives a number from 1, with 0 kept for a selection that
    // starts outside a table.
    int n = 1;
    for (pugi::xml_node r = row.previous_sibling("w:tr"); r; r = r.previous_sibling("w:tr"))
        ++n;
    return n;
}

int TWordReport::SelectionColumn() const
{
    if (!FLoaded || FSelStart >= int(D->Story.size()))
        return 0;
    // At the end of a row there is no cell, so the result is 0 even though SelectionRow still
    // gives a number. Cells are counted, not grid columns.
    pugi::xml_node cell = CellOfPos(D->Story[size_t(FSelStart)]);
    if (!cell)
        return 0;
    int n = 1;
    for (pugi::xml_node c = cell.previous_sibling("w:tc"); c; c = c.previous_sibling("w:tc"))
        ++n;
    return n;
}

bool TWordReport::InsertRowsBelow(int ACount)
{
    if (!FLoaded || ACount < 1)
        return false;
    // The end of the selection is exclusive, so a selection from 10 to 15 is judged by position
    // 14. The new rows thus go below the last selected row, not below the first.
    const int at = FSelEnd > FSelStart ? FSelEnd - 1 : FSelStart;
    if (at >= int(D->Story.size()))
        return false;
    const TStoryPos &p = D->Story[size_t(at)];
    pugi::xml_node row =
        p.Kind == TPosKind::CellEnd && IsName(p.Node, "w:tr") ? p.Node : CellOfPos(p).parent();
    if (!row)
        return false;
    TXmlSize added;
    for (int i = 0; i < ACount; ++i)
        added += XmlSizeOf(row);
    D->MakeRoom(DocumentPart, D->Document, D->DocumentSize, added);
    D->DocumentSize += added;
    D->PackageBytes += added.Bytes;
    pugi::xml_node last = row;
    for (int i = 0; i < ACount; ++i) {
        // The source is the original row each time, while the insertion place moves on to the
        // latest copy, so the new rows stand one after another.
        last = row.parent().insert_copy_after(row, last);
        last.child("w:trPr").remove_child("w:tblHeader"); // a body row does not repeat on each page
        for (pugi::xml_node tc : last.children("w:tc")) {
            // Without this a copy taken from inside a vertical merge would continue it, and the
            // new cell would not stand on its own.
            tc.child("w:tcPr").remove_child("w:vMerge");
            EmptyCell(tc);
        }
    }
    pugi::xml_node first = row.next_sibling("w:tr");
    RebuildNode(row);
    // Both ends are looked up after the rebuild, when the new rows have positions. The selection
    // then runs from the first new row to one past the range of the last.
    const int start = D->RangeOf(first).first;
    const int end = D->RangeOf(last).second + 1;
    SetSelection(start, end);
    return true;
}

std::vector<pugi::xml_node> TWordReport::SelectionCells() const
{
    std::vector<pugi::xml_node> cells;
    if (!FLoaded)
        return cells;
    // A collapsed selection is widened to one position, so the cell holding the insertion point is
    // found; the limit keeps this inside the story.
    const int last = std::min(std::max(FSelEnd, FSelStart + 1), int(D->Story.size()));
    // The positions of one segment lie in one paragraph and so in one cell.
    std::unordered_set<pugi::xml_node_struct *> seen;
    D->ForEachSeg(FSelStart, last, [&](const TStorySeg &S, int) {
        pugi::xml_node c = CellOfPos({S.Kind, S.Node, S.Offset, S.Para});
        // Comparing with the last cell avoids a set lookup for neighbouring paragraphs. The set is
        // needed when the walk comes back to a cell: outer cell, nested table, outer cell again
        // would otherwise list it twice. Order of first appearance is kept.
        if (c && (cells.empty() || cells.back() != c) && seen.insert(c.internal_object()).second)
            cells.push_back(c);
    });
    return cells;
}

// The first selected cell speaks for the whole selection, even if others differ; with no cell
// selected the answer is Top.
TWordVAlign TWordReport::SelectionCellsVerticalAlignment() const
{
    const std::vector<pugi::xml_node> cells = SelectionCells();
    return cells.empty() ? TWordVAlign::Top : CellVAlign(cells.front());
}

void TWordReport::SetSelectionCellsVerticalAlignment(TWordVAlign AVAlign)
{
    for (pugi::xml_node c : SelectionCells())
        SetCellVAlign(c, AVAlign);
}

void TWordReport::InsertFloatAsExpRecord(TWordTable ATable, int Row, int Column, double Value,
                                         const QString &AMask)
{
    if (!FLoaded)
        return;
    // Selecting the cell goes through the handle's own report, whereas the value is inserted into
    // this one, so a handle from a different report has to be refused.
    if (ATable.FReport != this)
        throw EQvError(QStringLiteral("Таблица отчета не найдена"));
    // The cell's content becomes the selection, and the overload without a table then works on
    // that selection. A cell that does not exist raises here, before anything is inserted.
    ATable.SelectCell(Row, Column);
    InsertFloatAsExpRecord(Value, AMask);
}
