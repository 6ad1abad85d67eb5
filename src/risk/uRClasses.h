#pragma once
// Input model of the industrial method beside the plan: groups of people with their posts and
// working hours, the hours each group spends in each room, and floors with their combustible
// loads for the report.
#include "plan/u_XqClasses.h"
#include "risk/PromRisks.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

// Owning list of plain objects in list order.
template <class T> class TRiskObjectList {
public:
    TRiskObjectList() = default;
    TRiskObjectList(const TRiskObjectList &) = delete;
    TRiskObjectList &operator=(const TRiskObjectList &) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    T *Items(int AIndex) const;
    T *operator[](int AIndex) const { return Items(AIndex); }
    T *Add(std::unique_ptr<T> AItem)
    {
        FItems.push_back(std::move(AItem));
        return FItems.back().get();
    }
    T *Add() { return Add(std::make_unique<T>()); }
    int IndexOf(const T *AItem) const
    {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == AItem)
                return static_cast<int>(i);
        return -1;
    }
    void Delete(int AIndex);
    void Clear() { FItems.clear(); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

[[noreturn]] void RiskListIndexError(int AIndex, int ACount);

template <class T> T *TRiskObjectList<T>::Items(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        RiskListIndexError(AIndex, Count());
    return FItems[static_cast<std::size_t>(AIndex)].get();
}

template <class T> void TRiskObjectList<T>::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        RiskListIndexError(AIndex, Count());
    FItems.erase(FItems.begin() + AIndex);
}

// A job position of a group.
class TPost {
public:
    QString Name;
    int Amount = 0; // persons in the post
};

class TPostList : public TRiskObjectList<TPost> {};

class TGroup {
public:
    QString Name;
    double HoursInDay = 0; // hours per day in the building
    int DaysInYear = 0;    // working days per year
    TPromRisk PromRisk;    // the group's resulting risk, written by the calculation

    TPostList &PostList() { return FPostList; }
    const TPostList &PostList() const { return FPostList; }
    TPromRiskList &RiskList() { return FRiskList; }
    const TPromRiskList &RiskList() const { return FRiskList; }

    bool IsSingle() const { return FPostList.Count() == 1; }
    QString DispName() const;

    // Probability of presence q = hours per day × days per year / 8760.
    static double Calc_q_ProbabilityOfPresence(double AHoursInDay, double ADaysInYear);
    double q_ProbabilityOfPresence() const;
    double q_ProbabilityOfPresence(double AHoursInDay) const;

private:
    TPostList FPostList;
    TPromRiskList FRiskList;
};

class TGroupList : public TRiskObjectList<TGroup> {
public:
    // AName trimmed equals some group's name, case aside (group names are not trimmed).
    bool ExistName(const QString &AName) const;
    // Every group has exactly one post; true for an empty list.
    bool IsSingle() const;
};

// One group in one room.
class TGroupInRoom {
public:
    double HoursInDay = 0; // hours per day the group spends in the room
    TPromRisk PromRisk;
    TPromRiskList &RiskList() { return FRiskList; }
    const TPromRiskList &RiskList() const { return FRiskList; }

private:
    TPromRiskList FRiskList;
};

// The groups of one room, keyed by the group (not owned); entries in the order they appeared.
class TGroupInRoomList {
public:
    TGroupInRoomList() = default;
    TGroupInRoomList(const TGroupInRoomList &) = delete;
    TGroupInRoomList &operator=(const TGroupInRoomList &) = delete;

    // The entry of the group, created with 0 hours when there is none.
    TGroupInRoom *GetItem(const TGroup *AGroup);
    // The entry of the group or nullptr; creates nothing.
    TGroupInRoom *Find(const TGroup *AGroup) const;
    void Remove(const TGroup *AGroup);
    // No entry, or its hours are not above 0.
    bool IsEmpty(const TGroup *AGroup) const;
    int Count() const { return static_cast<int>(FItems.size()); }

    class const_iterator {
    public:
        using Base = std::vector<std::pair<const TGroup *, std::unique_ptr<TGroupInRoom>>>::const_iterator;
        explicit const_iterator(Base AIt) : FIt(AIt) {}
        TGroupInRoom *operator*() const { return FIt->second.get(); }
        const_iterator &operator++()
        {
            ++FIt;
            return *this;
        }
        bool operator!=(const const_iterator &AOther) const { return FIt != AOther.FIt; }
        bool operator==(const const_iterator &AOther) const { return FIt == AOther.FIt; }

    private:
        Base FIt;
    };
    const_iterator begin() const { return const_iterator(FItems.cbegin()); }
    const_iterator end() const { return const_iterator(FItems.cend()); }

private:
    std::vector<std::pair<const TGroup *, std::unique_ptr<TGroupInRoom>>> FItems;
};

// Risk data of one plan room: the groups working there, the protection systems that serve it and
// its risk records. Its parent is the plan room; the room's RoomExt points back to it.
class TRoomR : public TRoomExtension {
public:
    TRoomR() = default;
    ~TRoomR() override;

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    // The room is gone, has no fire-load category or is merged into a union (which stands in).
    bool IsDeleted() const override;
    QString DefaultName() const override { return Name(); }

    TGroupInRoomList &SelfGroups() { return FSelfGroups; }
    const TGroupInRoomList &SelfGroups() const { return FSelfGroups; }
    TPromRiskList &RiskList() { return FRiskList; }
    const TPromRiskList &RiskList() const { return FRiskList; }

    bool IsUnionRoom() const;
    // The room's name; a union with a name of its own adds its members: "Name (A, B)".
    QString Name() const;
    // The name of the floor the room lies on.
    QString FloorName() const;
    // "Name (Floor)" plus " - зальное" for a hall; empty for a room that is not alive.
    QString NameFloorName() const;
    // "0.###" m; a union lists its live members: "3 (A), 4,5 (B)".
    QString HeightStr() const;
    // Floor area, m², with the scale of the room's floor.
    double Square() const;
    // Expected fires per year of the room by its area and fire-load category.
    double QualityValue() const;
    // The least Pe of the risk records; 0 without records.
    double MinPe() const;
    void ClearRisks();

    double ExitProbability = 0.001; // leaving through emergency or other exits
    bool Soue = false;
    bool Spdz = false;
    bool Aps = false;
    bool Aupt = false;
    bool Opr = false;
    bool IsHall = false;
    TPromRisk PromRisk;
    TPromRisk PromRisk1;
    TPromRisk PromRisk2;

private:
    TGroupInRoomList FSelfGroups;
    TPromRiskList FRiskList;
};

// The risk rooms of the assessment, one per plan room of the base model. Deleted rooms drop
// out of the visible items; the owner calls NeedUpdate when plan rooms change.
class TRoomRList : public TClonableObjectList<TRoomR> {
public:
    explicit TRoomRList(bool AOwnsObjects = true) : TClonableObjectList<TRoomR>(AOwnsObjects) {}

    // The first live room of that name, case aside; nullptr when none.
    TRoomR *FindByName(const QString &AName) const;
    // Expected fires per year of all live rooms.
    double SumQualityValue() const;
};

// One combustible load of a room (report data only).
class TCombustibleLoad {
public:
    QString RoomName;
    QString ViewName;
    int ViewId = 0;
    QString Placing;
    int Amount = 0;
};

class TCombustibleLoadList : public TRiskObjectList<TCombustibleLoad> {};

// A floor of the combustible-load table.
class TFloorR {
public:
    QString Name;
    TCombustibleLoadList &CombustibleLoadList() { return FCombustibleLoadList; }
    const TCombustibleLoadList &CombustibleLoadList() const { return FCombustibleLoadList; }

private:
    TCombustibleLoadList FCombustibleLoadList;
};

class TFloorRList : public TRiskObjectList<TFloorR> {};
