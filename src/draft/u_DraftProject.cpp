#include "draft/u_DraftProject.h"

#include "draft/u_DraftLayers.h"

std::unique_ptr<TDraftModel> NewProjectDraftModel()
{
    auto model = std::make_unique<TDraftModel>();
    auto layers = std::make_unique<TDraftParamLayerList>();
    // A missing or unnamed set leaves the list empty, which shows every item.
    layers->LoadFromFile(GetActiveFileFromIni(DraftModelIniFileName(), QLatin1String(DraftLayerGroupSection)),
                         false);
    model->SetLayers(std::move(layers));
    return model;
}

void InstallDraftImport()
{
    SetProjectDraftFactory([]() -> std::unique_ptr<IProjectDraft> { return NewProjectDraftModel(); });
}
