/*
 * Ties the project's draft to the plan viewer and carries out the draft commands. The viewer's
 * painter is the link between them: it holds the selected draft item and the floor picture, and it
 * is looked up afresh through scenario, model and viewer each time. When a link of that chain is
 * absent the lookup gives nullptr, and the commands that depend on it do nothing or return false.
 */
#include "draft/ui/u_DraftCommands.h"
#include "base/u_UserPrompts.h"

#include "base/u_Errors.h"
#include "draft/u_DraftModel.h"
#include "draft/u_DraftTransmit.h"
#include "draft/ui/u_DraftPainter.h"
#include "draft/ui/u_DraftPropForms.h"
#include "draft/ui/u_DraftViewerForm.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_ModelViewer.h"

namespace {

const QString &DraftCommandCaption()
{
    static const QString caption = QStringLiteral("Черновик");
    return caption;
}

} // namespace

void SetViewerDraftModel(TModelViewer &AViewer, IProjectDraft *ADraft)
{
    // The old painter goes first, so a null draft, or one that is no TDraftModel, leaves the
    // viewer without any.
    AViewer.SetDraftPainter(nullptr);
    if (auto *draft = dynamic_cast<TDraftModel *>(ADraft)) {
        auto painter = std::make_unique<TDraftModelGr32Painter>(draft, &AViewer);
        // The callback keeps a reference to the viewer and a bare pointer to the draft, so the
        // painter must not be used after either is gone.
        painter->OnViewItemProp = [&AViewer, draft](TDraftItem *AItem) {
            ShowDraftItemProps(AViewer.window(), draft, AItem);
        };
        AViewer.SetDraftPainter(std::move(painter));
    }
    AViewer.UpdateImage();
}

TDraftModel *ProjectDraftModel(const TFMScenario &AScenario)
{
    // Gives nullptr both for no draft and for a draft of another class.
    return dynamic_cast<TDraftModel *>(AScenario.DraftModel());
}

TDraftModelGr32Painter *ProjectDraftPainter(TFMScenario &AScenario, TFireModel *AModel)
{
    if (ProjectDraftModel(AScenario) == nullptr)
        return nullptr;
    TFireModel *model = AModel != nullptr ? AModel : AScenario.ActiveModel();
    auto *viewer = model != nullptr ? dynamic_cast<TModelViewer *>(model->Viewer()) : nullptr;
    return viewer != nullptr ? dynamic_cast<TDraftModelGr32Painter *>(viewer->DraftPainter()) : nullptr;
}

TDraftItem *GetSelectedDraftItem(TFMScenario &AScenario)
{
    TDraftModelGr32Painter *painter = ProjectDraftPainter(AScenario);
    return painter != nullptr ? painter->SelectedItem() : nullptr;
}

bool DraftItemTransmit(TFMScenario &AScenario, TFireModel *AModel, TDraftItem *AItem)
{
    if (AModel == nullptr)
        return false;
    // The painter is required even when AItem is given: a model whose viewer does not paint the
    // draft takes no values.
    TDraftModelGr32Painter *painter = ProjectDraftPainter(AScenario, AModel);
    if (painter == nullptr)
        return false;
    TDraftItem *item = AItem != nullptr ? AItem : painter->SelectedItem();
    return item != nullptr && DraftItemTransmitToSelection(AModel, item);
}

bool DraftLayoutTransmit(TFMScenario &AScenario, TFireModel *AModel)
{
    if (AModel == nullptr)
        return false;
    TDraftModelGr32Painter *painter = ProjectDraftPainter(AScenario, AModel);
    // The order of the tests matters: LayoutImg is looked at only after DrawLayout has succeeded
    // for the active floor.
    if (painter == nullptr || !painter->DrawLayout(nullptr, AModel->ActiveFloor()) ||
        painter->LayoutImg().isNull())
        return false;
    // The local QImage keeps the pixels alive while the command reads them through a pointer, even
    // if the painter replaces its own picture meanwhile.
    const QImage picture = painter->LayoutImg();
    TModelCommands(*AModel).DoBackImageChange(&picture, true);
    return true;
}

bool DraftCmdOpen(TFMScenario &AScenario, QWidget *AParent)
{
    TFileChoice choice;
    choice.Caption = QStringLiteral("Загрузить черновик");
    choice.Filter = QStringLiteral("Черновик (*.zip);;Все файлы (*)");
    // A cancelled dialog gives an empty list, for which value(0) is an empty string.
    const QString file = UserPrompts().ChooseFiles(AParent, choice).value(0);
    if (file.isEmpty())
        return false;
    QString refused;
    try {
        // A refusal arrives in two ways, as false or as an EQvError; both end in one text, shown
        // after the try block.
        if (!AScenario.LoadDraftModel(file))
            refused = DraftOpenErrorText(file);
    } catch (const EQvAssertion &) {
        // Handlers are tried in order, so this one has to stand before that for EQvError: a failed
        // assertion leaves the command instead of becoming a warning.
        throw;
    } catch (const EQvError &e) {
        refused = e.message();
    }
    if (!refused.isEmpty()) {
        UserPrompts().Message(AParent, TPromptIcon::Warning, DraftCommandCaption(), refused);
        return false;
    }
    if (TFireModel *model = AScenario.ActiveModel())
        model->Draw(true, false, true, false);
    return true;
}

void DraftCmdView(TFMScenario &AScenario, QWidget *AParent)
{
    TDraftModel *draft = ProjectDraftModel(AScenario);
    if (draft == nullptr)
        return;
    {
        // The inner block destroys the form before the selection is cleared and the plan redrawn.
        TDraftModelViewerForm form(AParent, draft);
        UserPrompts().RunModal(form);
    }
    if (TDraftModelGr32Painter *painter = ProjectDraftPainter(AScenario))
        painter->ClearSelection(); // the viewer may have loaded other items
    if (TFireModel *model = AScenario.ActiveModel())
        model->Draw(true, false, true, false);
}

bool DraftCmdBack(TFMScenario &AScenario)
{
    return DraftLayoutTransmit(AScenario, AScenario.ActiveModel());
}

bool DraftCmdItemTrans(TFMScenario &AScenario, QWidget *AParent)
{
    TDraftItem *item = GetSelectedDraftItem(AScenario);
    if (item == nullptr)
        return false;
    const QString question = DraftTransmitQuestion(*item);
    const bool ok = UserPrompts().Question(AParent, TPromptIcon::Question, DraftCommandCaption(), question,
                                           pbOk | pbCancel, pbNone) == pbOk;
    if (!ok)
        return false;
    TFireModel *model = AScenario.ActiveModel();
    // The item read above serves only the question; without an item argument the painter's
    // selection is looked up again here.
    const bool done = DraftItemTransmit(AScenario, model);
    // The project is marked for saving only when an object took the values, while the closing
    // message appears either way.
    if (done)
        AScenario.SetNeedSave(true);
    const QString text =
        done ? QStringLiteral("Данные успешно перенесены") : QStringLiteral("Данные НЕ перенесены");
    UserPrompts().Message(AParent, TPromptIcon::Information, DraftCommandCaption(), text);
    if (done && model != nullptr)
        model->Draw(true, false, true, false);
    return done;
}

bool DraftCmdItemProp(TFMScenario &AScenario)
{
    TDraftModelGr32Painter *painter = ProjectDraftPainter(AScenario);
    return painter != nullptr && painter->ViewItemProp();
}

void DraftCmdClose(TFMScenario &AScenario)
{
    AScenario.CloseDraftModel();
}
