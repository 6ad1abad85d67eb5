// The project package ".fmt" (a ZIP archive with the project description, pictures, results and
// attachments), opened as the open command does: read beside the open project, which takes the
// new content only when the whole file has been read.
#include "FuzzCommon.h"

#include "project/u_FireModel_Scenario.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString name = qvfuzz::InputFile(QStringLiteral("project.fmt"), AData, ASize);
    TFMScenario project(nullptr, qvfuzz::WorkDir());
    qvfuzz::Read([&] { project.LoadFromFile(name); });
    return 0;
}
