// The fire-plan clipboard text, read and pasted as the paste command does: only a text that
// names the clipboard document reaches the parser, and what it gives is pasted into a plan.
#include "FuzzCommon.h"
#include "FuzzFixtures.h"

#include "plan/u_GraphicCopy.h"
#include "project/u_ModelRelevance.h"
#include "project/u_XqClipboard.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    if (!IsXqClipboardText(text))
        return 0;
    qvfuzz::TFuzzPlan f;
    TGraphicCopy buffer;
    QRect bounds;
    TXqClipboardLists lists = ClipboardLists(buffer, bounds);
    bool any = false;
    qvfuzz::Read([&] { any = XqClipboardFromText(f.Plan.get(), text, lists); });
    buffer.SetBoundsRect(bounds);
    if (any)
        qvfuzz::Read([&] { f.Plan->PasteFromBuffer(&buffer, XQ_PasteKinds(mtBase, true)); });
    return 0;
}
