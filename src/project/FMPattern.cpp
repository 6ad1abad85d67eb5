/*
 * Keeps plan objects by ID and uses that registry to find or make the counterpart of another
 * model's object. Both Add overloads and Sync fill the same dictionary, which owns nothing; what
 * Sync makes is also held in FCreated until ReleaseCreated moves it out. SyncAll passes each
 * registered object through the target's Sync.
 */
#include "project/FMPattern.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {
constexpr quint64 LastID = std::numeric_limits<quint32>::max();
} // namespace

TScenarioMapping::TScenarioMapping(TClonableObject *AOwner) : TAbstractMapping(AOwner) {}

TScenarioMapping::~TScenarioMapping() = default;

void TScenarioMapping::Clear()
{
    FDictID.clear();
    FCreated.clear();
    FCurrentID = 1;
}

TClonableObject *TScenarioMapping::GetObject(quint32 AID) const
{
    return AID == 0 ? nullptr : FDictID.value(AID, nullptr);
}

quint32 TScenarioMapping::Add(TClonableObject *AObject, quint32 AID)
{
    if (AObject == nullptr)
        return 0;
    quint32 id = AID;
    if (id == 0) {
        // After the last ID the 64-bit counter stands at 4294967296, so this test stops the cast
        // below from cutting it to 0.
        if (FCurrentID > LastID)
            throw EQvError(QStringLiteral("Исчерпаны идентификаторы объектов модели: новый объект "
                                          "не может быть добавлен."));
        id = static_cast<quint32>(FCurrentID);
    }
    // With the counter at 5, ID 9 moves it to 10, while ID 3 leaves it alone.
    if (id >= FCurrentID)
        FCurrentID = quint64(id) + 1;
    AObject->SetID(id);
    FDictID.insert(id, AObject);
    return id;
}

void TScenarioMapping::Add(const IClonableObjectList &AList, bool AIsNewID)
{
    const int count = AList.InheritedCount();
    for (int i = 0; i < count; ++i) {
        TClonableObject *item = AList.InheritedItem(i);
        if (AIsNewID)
            Add(item, 0);
        else if (TClonableObject::HasID(item))
            Add(item, item->ID());
    }
}

TClonableObject *TScenarioMapping::Sync(const TClonableObject *ASrcObject, bool AIsAssign)
{
    if (!TClonableObject::HasID(ASrcObject))
        return nullptr;
    if (TClonableObject *found = GetObject(ASrcObject->ID())) {
        if (AIsAssign)
            found->Assign(ASrcObject);
        return found;
    }
    std::unique_ptr<TClonableObject> created =
        AIsAssign ? ASrcObject->CloneAll() : ASrcObject->CreateObject();
    // The plain pointer is taken before created is moved from and left empty.
    TClonableObject *result = created.get();
    Add(result, ASrcObject->ID());
    FCreated.emplace(result, std::move(created));
    return result;
}

void TScenarioMapping::SyncAll(TScenarioMapping &ATagScenarioMapping) const
{
    // In ID order, so that the counterparts made in the target come out the same every time.
    std::vector<quint32> ids(FDictID.keyBegin(), FDictID.keyEnd());
    std::sort(ids.begin(), ids.end());
    for (quint32 id : ids)
        ATagScenarioMapping.Sync(FDictID.value(id), true);
}

std::unique_ptr<TClonableObject> TScenarioMapping::ReleaseCreated(TClonableObject *AObject)
{
    auto it = FCreated.find(AObject);
    if (it == FCreated.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the object. Its registration in
    // FDictID stays.
    std::unique_ptr<TClonableObject> result = std::move(it->second);
    FCreated.erase(it);
    return result;
}

bool TScenarioMapping::KeepsCreated(const TClonableObject *AObject) const
{
    return FCreated.find(AObject) != FCreated.end();
}
