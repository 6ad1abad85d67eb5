// The single-model document "fireModel.xml" as a single-model package carries it: read into the
// project's initial data, then the floor counts of plan and network aligned and every object
// given a fresh ID, as an opened older file is.
#include "FuzzCommon.h"

#include "project/u_FireModelFile.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString name = qvfuzz::InputFile(QStringLiteral("fireModel.xml"), AData, ASize);
    TFMScenario project(nullptr, qvfuzz::WorkDir());
    TFireModel *model = project.OriginalModel();
    qvfuzz::Read([&] {
        model->New();
        model->Clear();
        LoadFireModelXml(model, name);
        AlignFloorCounts(model);
        model->ConvertToActualVersion(0, 3);
    });
    return 0;
}
