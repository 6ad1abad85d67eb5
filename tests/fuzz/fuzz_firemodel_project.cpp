// The project description "fireModel.xml" as the package reader meets it once the archive is
// unpacked: read into a fresh project with the attachment list after the variants, then the
// individual-flow results beside it.
#include "FuzzCommon.h"

#include "project/u_AttachListXml.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString name = qvfuzz::InputFile(QStringLiteral("fireModel.xml"), AData, ASize);
    TFMScenario project(nullptr, qvfuzz::WorkDir());
    qvfuzz::Read([&] {
        project.Clear(false);
        TXmlReadContext context;
        LoadFMScenarioXml(&project, name, context, "AttachList", [&](pugi::xml_node AElement) {
            ReadAttachListNode(AElement, *project.AttachList(), context);
        });
        if (project.FetchBaseModel() == nullptr)
            return;
        project.LoadIsmResult(nullptr);
    });
    return 0;
}
