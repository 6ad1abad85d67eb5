#pragma once
// The ID mapping of one model variant: every plan object of the variant registered by its ID,
// the source of new IDs, and the pairing of a base-model object with its counterpart in a
// scenario. GUI thread only, like the models it serves.
#include "base/u_BaseObjects.h"

#include <QHash>
#include <memory>
#include <unordered_map>

class TScenarioMapping : public TAbstractMapping {
public:
    // AOwner is the model variant; objects of its lists name it as their Owner.
    explicit TScenarioMapping(TClonableObject *AOwner);
    ~TScenarioMapping() override;

    // Forgets every registration, frees the counterparts still kept (see Sync) and starts the
    // IDs at 1 again.
    void Clear();

    // The object registered under AID; nullptr for 0 and for an ID nobody has.
    TClonableObject *GetObject(quint32 AID) const override;

    // Registers AObject under AID, or under the next free ID when AID is 0, and gives the
    // object that ID. A later registration under the same ID replaces the earlier one.
    // Returns the ID; 0 (and nothing done) for nullptr. Raises EQvError when a new ID is
    // asked for and every 32-bit ID is spent: 0 would mean "no ID".
    quint32 Add(TClonableObject *AObject, quint32 AID) override;
    // Registers every item of AList in physical order, deleted ones included: with AIsNewID
    // each gets a new ID; without it only items that have an ID are registered under it.
    void Add(const IClonableObjectList &AList, bool AIsNewID);

    // The counterpart here of ASrcObject, an object of another model, found by its ID. When
    // found: with AIsAssign it takes the synchronised properties of ASrcObject. When missing
    // and ASrcObject has an ID: a new one is made (a full copy with AIsAssign, else an empty
    // object of the same class with that ID) and registered. nullptr without ID.
    // A counterpart made here belongs to no list yet: the mapping keeps it, so nothing leaks
    // and the registry never points at a freed object, until ReleaseCreated hands it over to
    // the list of its kind.
    TClonableObject *Sync(const TClonableObject *ASrcObject, bool AIsAssign);
    // Sync with assign into ATagScenarioMapping of every object registered here, by ID.
    void SyncAll(TScenarioMapping &ATagScenarioMapping) const;

    // Hands over ownership of a counterpart made by Sync; nullptr when the mapping does not
    // keep AObject (it was already handed over, or it was never made here).
    std::unique_ptr<TClonableObject> ReleaseCreated(TClonableObject *AObject);
    bool KeepsCreated(const TClonableObject *AObject) const;

    int Count() const { return static_cast<int>(FDictID.size()); }

private:
    // Wider than an ID so that registering 0xFFFFFFFF can never wrap the counter to 0.
    quint64 FCurrentID = 1;
    QHash<quint32, TClonableObject *> FDictID; // not owned
    // Counterparts made by Sync that nobody has taken over yet.
    std::unordered_map<const TClonableObject *, std::unique_ptr<TClonableObject>> FCreated;
};
