/*
 * Turns sampled zone-model values into text rows and keeps the tables short. Values become text
 * first, through XqTableValue or the cache in front of it, and rows are then compared by these
 * texts, so two values that print alike count as equal. Collect joins neighbouring rows while a
 * table is being filled; Merge folds whole tables together, so it has to run after the last row is
 * in.
 */
#include "fire/XqReportTables.h"

#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/misc.h"
#include "base/u_Errors.h"

#include <algorithm>
#include <cstring>

QString XqTableValue(double AValue)
{
    // Below 0.001 three decimals would lose the value, so such values, like zero, negatives, NaN
    // and those above 10000, take the power-of-ten form.
    if (AValue >= 0.001 && AValue <= 10000)
        return FormatFloat(QStringLiteral("0.###"), AValue);
    return FloatToRtfSci(AValue);
}

QString TXqValueTexts::Text(double AValue)
{
    uint64_t bits = 0;
    // Keying on the bits instead of the number lets a NaN find its own entry again, since NaN does
    // not equal itself; 0.0 and -0.0 get separate entries.
    std::memcpy(&bits, &AValue, sizeof bits);
    const auto [it, added] = FTexts.try_emplace(bits);
    if (added)
        it->second = XqTableValue(AValue);
    return it->second;
}

// The "0" lasts only in a table's first row, because Collect overwrites StepFrom in each later
// one.
TXqItemTable::TXqItemTable(int AStep) : Step(QString::number(AStep)), StepFrom(QStringLiteral("0")) {}

QString TXqItemTable::StepFromTo() const
{
    return StepFrom != Step ? StepFrom + QLatin1Char('-') + Step : Step;
}

bool TXqItemTable::Same(const TXqItemTable &AItem, bool AIsFull) const
{
    return IsOchag == AItem.IsOchag && (!AIsFull || StepFromTo() == AItem.StepFromTo());
}

bool TOfpItemTable::Same(const TXqItemTable &AItem, bool AIsFull) const
{
    const auto *other = dynamic_cast<const TOfpItemTable *>(&AItem);
    // The base check has already made both IsOchag flags equal, so testing this row's own flag is
    // enough.
    return other != nullptr && TXqItemTable::Same(AItem, AIsFull) && OFP_T == other->OFP_T &&
           OFP_L == other->OFP_L && OFP_RoO2 == other->OFP_RoO2 && OFP_Roi1 == other->OFP_Roi1 &&
           OFP_Roi2 == other->OFP_Roi2 && OFP_Roi3 == other->OFP_Roi3 && (!IsOchag || OFP_q == other->OFP_q);
}

bool TAvgItemTable::Same(const TXqItemTable &AItem, bool AIsFull) const
{
    const auto *other = dynamic_cast<const TAvgItemTable *>(&AItem);
    return other != nullptr && TXqItemTable::Same(AItem, AIsFull) && Fp == other->Fp && Gk == other->Gk &&
           Ro2 == other->Ro2 && T2 == other->T2 && Yk == other->Yk && Gm == other->Gm && Gd == other->Gd;
}

TXQTable::TXQTable(int ARoomIdx, int ACpIdx, TRoomData *ARoomData) : FRoomIdx(ARoomIdx), FCpIdx(ACpIdx)
{
    QV_CHECK(ARoomData != nullptr);
    FIndexList.append(ARoomData);
}

bool TXQTable::Collect(std::unique_ptr<TXqItemTable> AItem)
{
    QV_CHECK(AItem != nullptr);
    // Set before the comparison, because Same looks at this flag and the heat-flux test depends on
    // it.
    AItem->IsOchag = RoomData()->IsAnyOchag();
    if (!FItems.empty()) {
        TXqItemTable &last = *FItems.back();
        if (AItem->Same(last, false)) {
            // Equal rows at 0, 10 and 20 followed by a different one at 30 end up as "0-20" and
            // "30".
            last.Step = AItem->Step;
            return false;
        }
        AItem->StepFrom = AItem->Step;
    }
    FItems.push_back(std::move(AItem));
    return true;
}

bool TXQTable::IsOfpTable() const
{
    QV_CHECK(!FItems.empty());
    return dynamic_cast<const TOfpItemTable *>(FItems.front().get()) != nullptr;
}

QString TXQTable::FullName(bool ACompact) const
{
    QStringList names;
    for (const TRoomData *d : FIndexList) {
        if (ACompact)
            names << d->FullName().replace(QStringLiteral(" / "), QStringLiteral("/"));
        else
            names << QLatin1Char('"') + d->FullName() + QLatin1Char('"');
    }
    return names.join(ACompact ? QStringLiteral("; ") : QStringLiteral(", "));
}

bool TXQTable::Same(const TXQTable &AOther) const
{
    if (FItems.size() != AOther.FItems.size())
        return false;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (!FItems[i]->Same(*AOther.FItems[i], true))
            return false;
    return true;
}

int TXqTableList::TNameComparer::Compare(const TXQTable *ALeft, const TXQTable *ARight) const
{
    return CompareNumStr(ALeft->RoomData()->ShortName(), ARight->RoomData()->ShortName());
}

TXQTable *TXqTableList::Add(std::unique_ptr<TXQTable> ATable)
{
    QV_CHECK(ATable != nullptr);
    FItems.push_back(std::move(ATable));
    return FItems.back().get();
}

void TXqTableList::SortByName()
{
    const TNameComparer comparer;
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](const auto &a, const auto &b) { return comparer.Compare(a.get(), b.get()) < 0; });
}

void TXqTableList::Merge()
{
    SortByName();
    for (size_t i = 0; i < FItems.size(); ++i) {
        TXQTable &first = *FItems[i];
        size_t j = i + 1;
        while (j < FItems.size()) {
            if (first.Same(*FItems[j])) {
                // The folded table is destroyed below, so pointers to it from Add or Items die
                // here; j stays, since the next table moves into its place. The survivor keeps its
                // own room and point indices.
                first.FIndexList.append(FItems[j]->FIndexList);
                FItems.erase(FItems.begin() + std::ptrdiff_t(j));
            } else
                ++j;
        }
    }
}

std::unique_ptr<TOfpItemTable> TOfpItemTable::Of(TXqValueTexts &ATexts, const TiParams &AValues, int AStep,
                                                 bool AWithQ)
{
    auto row = std::make_unique<TOfpItemTable>(AStep);
    row->OFP_T = ATexts.Text(AValues.OFP_T);
    row->OFP_L = ATexts.Text(AValues.OFP_L);
    row->OFP_RoO2 = ATexts.Text(AValues.OFP_RoO2);
    row->OFP_Roi1 = ATexts.Text(AValues.OFP_Roi[0]);
    row->OFP_Roi2 = ATexts.Text(AValues.OFP_Roi[1]);
    row->OFP_Roi3 = ATexts.Text(AValues.OFP_Roi[2]);
    if (AWithQ)
        row->OFP_q = ATexts.Text(AValues.OFP_q);
    return row;
}
