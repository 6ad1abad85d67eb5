/*
 * Copies a draft item's measured values onto plan objects. The free functions narrow the given or
 * selected objects to those the transmitter accepts, ask the model, write the values inside one
 * undo group and then report each target to the plan. AllowTarget and DoTransmit belong together:
 * the second casts without a check and relies on the first having matched the target's class to
 * the item's kind.
 */
#include "draft/u_DraftTransmit.h"

#include "base/u_ScopeGuards.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_UnionModel.h"

namespace {

TClonableObject *DraftTargetObject(void *ATag)
{
    // A tag has to be made from a TClonableObject pointer: a void pointer may only be cast back to
    // the type it came from.
    return static_cast<TClonableObject *>(ATag);
}

} // namespace

bool TDraftItemFMTransmitter::AllowTarget(TDraftItem *AItem, void *ATag) const
{
    if (AItem == nullptr || ATag == nullptr)
        return false;
    TClonableObject *target = DraftTargetObject(ATag);
    switch (AItem->ItemType()) {
    case itRoom:
        return dynamic_cast<TGraphicRoom *>(target) != nullptr;
    // Doors and openings share TGraphicDoor as target; DoTransmit tells them apart by ProemType.
    case itDoor:
    case itOpening:
        return dynamic_cast<TGraphicDoor *>(target) != nullptr;
    default:
        return false;
    }
}

bool TDraftItemFMTransmitter::DoTransmit(TDraftItem *AItem, void *ATag)
{
    TClonableObject *target = DraftTargetObject(ATag);
    if (auto *item = dynamic_cast<TDraftItemRoom *>(AItem)) {
        if (Transmitable(QStringLiteral("Height")))
            static_cast<TGraphicRoom *>(target)->Height = item->Height;
    } else if (auto *door = dynamic_cast<TDraftItemDoor *>(AItem)) {
        auto *t = static_cast<TGraphicDoor *>(target);
        if (Transmitable(QStringLiteral("ProemType")))
            t->ProemType = ptDoor;
        if (Transmitable(QStringLiteral("Height")))
            t->Height = door->Height;
        if (Transmitable(QStringLiteral("Width")))
            t->Width = door->Width;
    } else if (auto *opening = dynamic_cast<TDraftItemOpening *>(AItem)) {
        auto *t = static_cast<TGraphicDoor *>(target);
        // An opening with otWindow gives ptWindow; any other OpeningType gives ptOpening.
        if (Transmitable(QStringLiteral("ProemType")))
            t->ProemType = opening->OpeningType == otWindow ? ptWindow : ptOpening;
        if (Transmitable(QStringLiteral("Height")))
            t->Height = opening->Height;
        if (Transmitable(QStringLiteral("Width")))
            t->Width = opening->Width;
    }
    return true;
}

bool DraftItemTransmitTo(TFireModel *AModel, TDraftItem *AItem, const QList<TClonableObject *> &ATargets)
{
    if (AModel == nullptr || AItem == nullptr || AModel->OvindraNil())
        return false;
    TDraftItemFMTransmitter transmitter(AItem);
    transmitter.AddParam(QStringLiteral("ALL"));
    // Filtering comes first, so the before-change question covers only objects that can take the
    // values.
    TClonableObjectList<> targets;
    for (TClonableObject *object : ATargets)
        if (transmitter.AllowTransmit(object))
            targets.append(object);
    // Written through the plan's own road: the question, one undo step, the scenarios told.
    if (targets.isEmpty() || !AModel->ModelBeforeChangeForList(targets))
        return false;
    TGraphicXQ *plan = AModel->Ovindra();
    bool done = false;
    {
        // The guard spans the whole loop and ends before the notices below, which therefore find
        // every target already written.
        TUndoLockGuard group(AModel);
        for (TClonableObject *object : targets) {
            TUndoChangeScope change(*AModel, object);
            if (transmitter.Transmit(object)) {
                done = true;
                change.End();
            }
        }
    }
    for (TClonableObject *object : targets)
        plan->DoObjectChange(ct_Change, plan->GetItemType(object), object);
    return done;
}

bool DraftItemTransmitToSelection(TFireModel *AModel, TDraftItem *AItem)
{
    // A null AItem is left to DraftItemTransmitTo; the model is checked here because its selection
    // is read first.
    if (AModel == nullptr || AModel->OvindraNil())
        return false;
    QList<TClonableObject *> selected;
    AModel->Ovindra()->GetSelectedObjects(selected);
    return DraftItemTransmitTo(AModel, AItem, selected);
}

QString DraftTransmitQuestion(const TDraftItem &AItem)
{
    return QStringLiteral("Перенести параметры элемента \"%1\" в выбранные элементы схемы?")
        .arg(TDraftModel::GetNameItemType(int(AItem.ItemType())));
}
