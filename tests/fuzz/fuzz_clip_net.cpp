// The network clipboard text, read and pasted as the paste command does: the copy buffers are
// filled from the text and pasted at the mouse position on the active floor, inside the plan
// area whatever positions the text gives.
#include "FuzzCommon.h"

#include "base/u_Floors.h"
#include "base/u_YV_DrawingSets.h"
#include "plan/u_YV_Hollant.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    TYV_DrawingSets sets;
    TFloorList floors(true);
    THollant net(&sets, &floors);
    net.AddEtag();
    net.activ_etag = 1;
    net.MouseXY = QPoint(100, 100);
    qvfuzz::Read([&] { net.BufferFromText(text); });
    qvfuzz::Read([&] {
        net.PasteSelect();
        // Whatever the text says, a pasted node lies inside the plan area.
        for (int i = 1; i <= net.GetNodeSize(); ++i)
            if (!THollant::AllowPoint(QPoint(net.Node[size_t(i)].X, net.Node[size_t(i)].Y)))
                qvfuzz::Finding(
                    "pasted node outside the plan area",
                    QStringLiteral("%1, %2").arg(net.Node[size_t(i)].X).arg(net.Node[size_t(i)].Y));
        net.BuildStruct();
    });
    return 0;
}
