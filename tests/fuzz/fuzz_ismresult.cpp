// The individual-flow result ".ismresult", read as the project reads it beside the project
// description: into a plan with the calculation stamp the file must carry.
#include "FuzzCommon.h"
#include "FuzzFixtures.h"

#include "project/u_XMLIsmSerilizer.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString name = qvfuzz::InputFile(QStringLiteral("IsmScen1.ismresult"), AData, ASize);
    qvfuzz::TFuzzPlan f;
    TXMLIsmSerilizer serializer(f.Plan.get());
    bool loaded = false;
    qvfuzz::Read([&] { loaded = serializer.LoadFromFile(name); });
    if (!loaded)
        return 0;
    // What was read is written again and reads back.
    const QString copy = qvfuzz::WorkFile(QStringLiteral("copy.ismresult"));
    qvfuzz::Read([&] {
        if (serializer.SaveToFile(copy) && !serializer.LoadFromFile(copy))
            qvfuzz::Finding("saved histories do not read back", QString());
    });
    return 0;
}
