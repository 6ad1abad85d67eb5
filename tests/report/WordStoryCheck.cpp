// The story a report keeps up to date by its edits, against one walked afresh from the body.
#include "report/WordStoryCheck.h"

#include "report/WordRtfImpl.h"

#include <vector>

using namespace wordml;

// Walks the body's nodes again with WalkTop and compares the result with the stored text, blocks
// and rows, returning an empty string on agreement or a description of the first mismatch. Checks
// run from coarse to fine, and sizes are compared before the loops so that one index is valid on
// both sides.
QString TWordStoryCheck::Verify(const TWordReport &R)
{
    std::vector<TStoryBlock> blocks;
    QString text;
    TWordReport::TImpl::WalkTop(R.D->Body().first_child(), {}, blocks, text);
    if (text != R.FText)
        return QStringLiteral("text differs: \"%1\" / \"%2\"").arg(R.FText, text);
    if (blocks.size() != R.D->Story.Blocks.size())
        return QStringLiteral("%1 blocks, %2 expected").arg(R.D->Story.Blocks.size()).arg(blocks.size());
    // Running sum of the fresh lengths: blocks of 5 and 3 must start at 0 and 5, and the story's
    // size must then be 8.
    int start = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TStoryBlock &a = R.D->Story.Blocks[i], &b = blocks[i];
        const QString at = QStringLiteral("block %1: ").arg(i);
        if (a.Node != b.Node || a.Start != start || a.Length != b.Length)
            return at + QStringLiteral("node, start or length");
        if (a.Segs != b.Segs)
            return at + QStringLiteral("positions");
        if (a.Ranges != b.Ranges)
            return at + QStringLiteral("cell ranges");
        if (a.Rows.size() != b.Rows.size() || a.RowIndex != b.RowIndex)
            return at + QStringLiteral("rows");
        for (size_t r = 0; r < a.Rows.size(); ++r) {
            const TStoryRow &x = a.Rows[r], &y = b.Rows[r];
            const QString row = at + QStringLiteral("row %1: ").arg(r + 1);
            // The stored side's row start is computed through its block, so it is asked for by
            // index, not read from the row.
            if (x.Node != y.Node || a.RowStart(r) != y.Start || x.Length != y.Length)
                return row + QStringLiteral("node, start or length");
            if (x.Segs != y.Segs)
                return row + QStringLiteral("positions");
            if (x.Ranges != y.Ranges)
                return row + QStringLiteral("cell ranges");
        }
        start += b.Length;
    }
    if (R.D->Story.Size != start)
        return QStringLiteral("size");
    // An empty selection passes, even at the very end of the text.
    if (R.FSelStart < 0 || R.FSelStart > R.FSelEnd || R.FSelEnd > int(R.FText.size()))
        return QStringLiteral("selection");
    return {};
}
