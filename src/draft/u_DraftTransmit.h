#pragma once
// Copies the measured values of a draft item (a room's height, a door's or an opening's kind,
// width and height) onto plan objects, so that they need not be typed again. A transfer onto a
// plan is one undo step, asks the variant's before-change question and reaches the scenarios
// like any other edit of the plan. GUI thread only.
#include "draft/u_DraftModel.h"

#include <QList>

class TClonableObject;
class TFireModel;

// The targets are plan objects (TClonableObject).
class TDraftItemFMTransmitter : public TDraftItemTransmitter {
public:
    using TDraftItemTransmitter::TDraftItemTransmitter;

protected:
    bool DoTransmit(TDraftItem *AItem, void *ATag) override;
    bool AllowTarget(TDraftItem *AItem, void *ATag) const override;
};

// Copies AItem onto every object of ATargets that suits it; True when any took the values.
// Nothing changes when none suits or the before-change question is refused.
bool DraftItemTransmitTo(TFireModel *AModel, TDraftItem *AItem, const QList<TClonableObject *> &ATargets);
// The same onto the plan objects selected in AModel.
bool DraftItemTransmitToSelection(TFireModel *AModel, TDraftItem *AItem);
// The text of the transfer command's question for AItem.
QString DraftTransmitQuestion(const TDraftItem &AItem);
