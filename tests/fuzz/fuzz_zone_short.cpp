// The short zone-model result ".xqshortexport", read from a file as the risk assessment reads the
// results of a scenario's run.
#include "FuzzCommon.h"

#include "fire/u_ReportXml.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString name = qvfuzz::InputFile(QStringLiteral("XqScen1.xqshortexport"), AData, ASize);
    qvfuzz::Read([&] { (void)ReadZoneShortResultFile(name); });
    return 0;
}
