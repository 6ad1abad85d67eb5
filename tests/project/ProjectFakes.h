#pragma once
// Fakes the project tests share.
#include "project/u_UnionModelIntf.h"

#include <QList>

// Answers every before-change question with Allow and records what was asked.
class TFakeQuestion : public IModelBeforeChange {
public:
    void ModelBeforeChange(TFireModel *, TTDItemType AObjectType, bool &ACanChange) override
    {
        Asked.append(AObjectType);
        ACanChange = Allow;
    }
    bool Allow = true;
    QList<TTDItemType> Asked;
};
