// The old evacuation-network file ".yvt", read as the program opens an old file pair: into the
// network of a model variant over its floors. A damaged file is refused (false) and leaves the
// network as it was; a network that was read saves and reads back.
#include "FuzzCommon.h"

#include "base/u_Floors.h"
#include "base/u_YV_DrawingSets.h"
#include "plan/u_YV_Hollant.h"

namespace {

struct TNet {
    TYV_DrawingSets Sets;
    TFloorList Floors{true};
    THollant Net{&Sets, &Floors};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString name = qvfuzz::InputFile(QStringLiteral("net.yvt"), AData, ASize);
    TNet t;
    bool loaded = false;
    qvfuzz::Read([&] { loaded = t.Net.LoadFromFile(name); });
    if (!loaded)
        return 0;
    qvfuzz::Read([&] { t.Net.BuildStruct(); });
    const QString copy = qvfuzz::WorkFile(QStringLiteral("copy.yvt"));
    if (!t.Net.SaveToFile(copy))
        qvfuzz::Finding("network read but not written", QString());
    TNet back;
    if (!back.Net.LoadFromFile(copy))
        qvfuzz::Finding("saved network does not read back", QString());
    if (back.Net.GetNodeSize() != t.Net.GetNodeSize() || back.Net.GetAreaSize() != t.Net.GetAreaSize())
        qvfuzz::Finding("saved network reads back different", QString());
    return 0;
}
