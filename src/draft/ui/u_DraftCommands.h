#pragma once
// What the project and the main window do with the survey draft: the plan viewer's painter
// follows the project's draft, the selected draft item is the painter's selection, and the draft
// commands (load, view, floor picture, transfer, properties, close). Dialogs and messages go
// through hooks that tests replace. GUI thread only.
#include <QString>

#include <functional>

class IProjectDraft;
class QWidget;
class TDraftItem;
class TDraftModel;
class TDraftModelGr32Painter;
class TFireModel;
class TFMScenario;
class TModelViewer;

// The viewer paints ADraft (nullptr: nothing). A reloaded draft gets a fresh painter, so no
// selection or picture of the items it had survives.
void SetViewerDraftModel(TModelViewer &AViewer, IProjectDraft *ADraft);

TDraftModel *ProjectDraftModel(const TFMScenario &AScenario);
// The painter of the viewer that shows AModel (the active model when nullptr).
TDraftModelGr32Painter *ProjectDraftPainter(TFMScenario &AScenario, TFireModel *AModel = nullptr);
TDraftItem *GetSelectedDraftItem(TFMScenario &AScenario);
// Copies AItem (the selected draft item when nullptr) onto the plan objects selected in AModel.
bool DraftItemTransmit(TFMScenario &AScenario, TFireModel *AModel, TDraftItem *AItem = nullptr);
// The draft floor's picture becomes the background of AModel's active floor.
bool DraftLayoutTransmit(TFMScenario &AScenario, TFireModel *AModel);

// The commands.
bool DraftCmdOpen(TFMScenario &AScenario, QWidget *AParent);
void DraftCmdView(TFMScenario &AScenario, QWidget *AParent);
bool DraftCmdBack(TFMScenario &AScenario);
bool DraftCmdItemTrans(TFMScenario &AScenario, QWidget *AParent);
bool DraftCmdItemProp(TFMScenario &AScenario);
void DraftCmdClose(TFMScenario &AScenario);
