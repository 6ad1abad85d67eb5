// Industrial risk of the assessment: per room the potential risk P, per group of people the
// individual risk R, in the three calculation ways. The building-level formulas live in
// TPromZdanie; this is which records exist, what goes into them and how they add up.
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGReportSerializer.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

#include <pugixml.hpp>

#include <algorithm>

// The order matters. CalcQZdanie writes the frequency into the shared building record,
// CalcScenarioPromZdanie copies that record into each scenario, and SetupPromZdanieIsHall then
// puts the scenario's own hall flag on the finished copy. The chosen way runs last because it
// reads all of these.
void TGeneralProject::CalcPromRisk()
{
    RefreshCheckedByOchag();
    // The scenario copies take the building's frequency of this run, not of the one before.
    CalcQZdanie();
    CalcScenarioPromZdanie();
    SetupPromZdanieIsHall();
    switch (CalcWayPromRisk()) {
    case cwCalcWay1:
        CalcPromRiskWay1();
        break;
    case cwCalcWay2:
        CalcPromRiskWay2();
        break;
    case cwCalcWay3:
        CalcPromRiskWay3();
        break;
    }
}

// Gives each scenario its own copy of the building record by writing FPromZdanie to a temporary
// XML tree and loading it back. Whatever the scenario's copy held in those fields before is
// replaced, so edits belong in FPromZdanie.
void TGeneralProject::CalcScenarioPromZdanie()
{
    QV_ASSERT(IsPromRisks(), "uGeneralProject: not the industrial method");
    for (TScenario *s : *FScenarioList) {
        // Through the text forms, exactly as the file keeps them.
        pugi::xml_document doc;
        XmlInitDocument(doc);
        const pugi::xml_node root = doc.append_child("Root");
        TGReportSerializer::SavePromRisksToXml(*FPromZdanie, root);
        TGReportSerializer::LoadPromRisksFromXml(s->PromZdanie(), root);
        // Assigned directly beside the XML pass, and before Calc, so that the copy is calculated
        // from the building's current input.
        s->PromZdanie().QCalcStringsForrgFireFrequency1 = FPromZdanie->QCalcStringsForrgFireFrequency1;
        s->PromZdanie().Calc();
    }
}

void TGeneralProject::SetupPromZdanieIsHall()
{
    for (TScenario *s : *FScenarioList) {
        const TRoomR *fire = s->FireRoom();
        // The building copy takes the hall flag of the scenario's fire room. A scenario without a
        // fire room counts as not being a hall.
        s->PromZdanie().SetIsHall(fire != nullptr && fire->IsHall);
        s->CalcStartEvacTime();
    }
}

double TGeneralProject::CalcD(TRoomR *ARoomR, TScenario *AScenario, bool AIsOchag) const
{
    // With a scenario given, the caller's AIsOchag is ignored and the scenario decides whether the
    // fire is in this room. Way 2 passes nullptr and states the case itself.
    if (AScenario != nullptr)
        AIsOchag = AScenario->IsRoomHasOchag(ARoomR);
    const TPromZdanie &z = *FPromZdanie;
    return CalcProbabilityD(AIsOchag, ARoomR->IsHall, ARoomR->Aps ? double(z.FRaps) : 0,
                            ARoomR->Soue ? double(z.FRsoue) : 0, ARoomR->Spdz ? double(z.FRpdz) : 0,
                            ARoomR->Aupt ? double(z.FRaupt) : 0, ARoomR->Opr ? double(z.FRopr) : 0);
}

// D of ARoomR for a fire in some other room that has automatic extinguishing. The room's own
// systems count as in CalcD, but the extinguishing factor goes in whatever ARoomR->Aupt says,
// because it is the burning room that has it.
double TGeneralProject::CalcDAupt(TRoomR *ARoomR) const
{
    const TPromZdanie &z = *FPromZdanie;
    return CalcProbabilityD(true, false, ARoomR->Aps ? double(z.FRaps) : 0,
                            ARoomR->Soue ? double(z.FRsoue) : 0, ARoomR->Spdz ? double(z.FRpdz) : 0,
                            double(z.FRaupt), ARoomR->Opr ? double(z.FRopr) : 0);
}

// Stores the building's fire frequency in FPromZdanie and also returns it. It is the sum over the
// rooms, a value by area, or a constant of the building class, depending on rgFireFrequency.
// CalcQRoom reads the stored FFreq, so this has to run before it.
double TGeneralProject::CalcQZdanie()
{
    TPromZdanie &z = *FPromZdanie;
    switch (z.rgFireFrequency) {
    case ffFromManual_0:
        z.FFreq = FRoomList->SumQualityValue();
        z.FFreqK = 1;
        z.FFreqA = 0;
        z.FFreqB = 0;
        break;
    case ffForSquareMore1000_1:
        z.FFreq = z.GetFreqByArea();
        break;
    case ffIndustrialAndWarehouse_2:
        QV_ASSERT(FZdanieClass == bcF5_1 || FZdanieClass == bcF5_2, "FZdanieClass not right");
        // The assertion above keeps out other classes, which would otherwise take the value of
        // F5.2 here.
        z.FFreq = FZdanieClass == bcF5_1 ? 0.044L : 0.013L;
        z.FFreqK = 0;
        z.FFreqA = 0;
        z.FFreqB = 0;
        break;
    }
    return static_cast<double>(z.FFreq);
}

// Frequency of a fire in ARoom when AIsOchag is true, otherwise of a fire anywhere else in the
// building, which is the building's FFreq less the room's share.
double TGeneralProject::CalcQRoom(TRoomR *ARoom, bool AIsOchag) const
{
    const TPromZdanie &z = *FPromZdanie;
    long double own = 0;
    switch (z.rgFireFrequency) {
    case ffFromManual_0:
    case ffForSquareMore1000_1:
        own = ARoom->QualityValue();
        break;
    case ffIndustrialAndWarehouse_2: {
        // The divisor covers all rooms of the list, not just those in the calculation, so that the
        // shares of the rooms add up to FFreq. Written as !(square > 0), the test stops NaN as
        // well as zero before the division.
        const long double square = SquareZdanie(false);
        if (!(square > 0))
            throw EQvError(QStringLiteral("Площадь помещений здания равна нулю: долю частоты пожара "
                                          "помещения \"%1\" определить нельзя. Задайте площади помещений.")
                               .arg(ARoom->Name()));
        // The building's frequency is shared out by area: a room of 50 m² out of 1000 m² at 0.044
        // gets 50 * 0.044 / 1000 = 0.0022, which leaves 0.0418 for the rest.
        own = static_cast<long double>(ARoom->Square()) * z.FFreq / square;
        break;
    }
    }
    return static_cast<double>(AIsOchag ? own : z.FFreq - own);
}

// Frequency of fires in the other rooms that have automatic extinguishing; ARoom itself is left
// out because way 2 treats its own fire separately.
double TGeneralProject::CalcQRoomAupt(TRoomR *ARoom) const
{
    long double sum = 0;
    bool any = false;
    for (TRoomR *room : *FRoomList) {
        if (room == ARoom || !room->Aupt)
            continue;
        sum += CalcQRoom(room, true);
        any = true;
    }
    // -1 means there is no such room. It has to differ from a true sum of 0, since way 2 drops
    // this case by the sign.
    return any ? static_cast<double>(sum) : -1;
}

double TGeneralProject::SquareZdanie(bool AOnlyInCalc) const
{
    long double sum = 0;
    for (TRoomR *room : *FRoomList)
        if (!AOnlyInCalc || FScenarioList->RoomInCalc(room))
            sum += room->Square();
    return static_cast<double>(sum);
}

bool TGeneralProject::HasOchagInAnyScenario(const TRoomR *ARoom) const
{
    for (TScenario *s : *FScenarioList)
        if (s->IsRoomHasOchag(ARoom))
            return true;
    return false;
}

bool TGeneralProject::IsPromRiskForRoom() const
{
    if (!IsPromRisks())
        return false;
    // Answers from the first scenario's copy of the building record, so it needs at least one
    // scenario and reflects the last copying in CalcScenarioPromZdanie.
    QV_ASSERT(!FScenarioList->IsEmpty(), "uGeneralProject: no scenario");
    return FScenarioList->GetItem(0)->PromZdanie().rgFireFrequency == ffFromManual_0;
}

double TGeneralProject::MaxPromRiskIndividual() const
{
    QV_ASSERT(IsPromRisks(), "uGeneralProject: not the industrial method");
    double result = 0;
    for (const auto &group : *FGroupList)
        result = std::max(result, group->PromRisk.R);
    return result;
}

// Collects the reasons why the calculated risk cannot yet be taken as final; an empty list means
// none was found. It reads the stored results of the last calculation and calculates nothing
// itself.
QStringList TGeneralProject::RiskUnconfirmedReasons() const
{
    QStringList reasons;
    if (!IsPromRisks()) {
        for (const TScenario *s : *FScenarioList) {
            const QString caveat = s->RiskCaveat();
            if (!caveat.isEmpty())
                reasons << QStringLiteral("Сценарий \"%1\": %2").arg(s->GetName(), caveat);
        }
        return reasons;
    }
    bool anyPost = false;
    for (const auto &group : *FGroupList)
        anyPost = anyPost || !group->PostList().IsEmpty();
    if (!anyPost)
        reasons << QStringLiteral("Не заданы группы людей и их должности: индивидуальный пожарный риск не "
                                  "рассчитан. Задайте группы и должности (\"Исходные данные\" - \"Группы и "
                                  "должности\").");
    // The frequency every room's record was calculated with.
    bool anyFrequency = false;
    for (const TRoomR *room : *FRoomList)
        for (const TPromRisk &risk : room->RiskList())
            anyFrequency = anyFrequency || risk.Q > 0;
    // With a zero frequency the group risks are zero too, so the check of single groups below is
    // skipped and the user gets the cause rather than its consequences. Rooms without any records
    // also end up here.
    if (!anyFrequency)
        reasons << QStringLiteral("Частота возникновения пожара равна 0 во всех помещениях: потенциальный "
                                  "пожарный риск получается равным 0. Задайте частоту возникновения пожара.");
    else if (anyPost) {
        QStringList absent;
        for (const auto &group : *FGroupList)
            if (!group->PostList().IsEmpty() && !(group->PromRisk.R > 0))
                absent << group->Name;
        if (!absent.isEmpty())
            reasons << QStringLiteral("Индивидуальный пожарный риск равен 0 для групп: %1. Не задано время "
                                      "пребывания людей (часов в сутки, дней в году, часы в помещениях), или "
                                      "люди находятся только в помещениях с нулевым потенциальным риском.")
                           .arg(absent.join(QStringLiteral(", ")));
    }
    // Points the least evacuation probability could not take.
    for (const TScenario *s : *FScenarioList)
        for (const QString &text : {s->NoBlockTimeText(), s->NoEvacPathText()})
            if (!text.isEmpty())
                reasons << QStringLiteral("Сценарий \"%1\": %2").arg(s->GetName(), text);
    return reasons;
}

// Meant for a value that is already above the norm: the gaps named in AReasons could only raise
// it, so the verdict stands without them.
QString TGeneralProject::ExceededWithGapsText(const QStringList &AReasons)
{
    return QStringLiteral("Нормативное значение превышено уже без учета следующих данных, учет которых может "
                          "только увеличить значение риска: ") +
           AReasons.join(QLatin1Char(' '));
}

// The industrial method is judged by the highest individual risk among the groups, the other one
// by the highest scenario risk. Without groups or scenarios the value is 0.
double TGeneralProject::ConclusionRiskValue()
{
    if (IsPromRisks())
        return MaxPromRiskIndividual();
    return FScenarioList->Count() > 0 ? FScenarioList->FindMaxRiskValue() : 0;
}

// Way 1 works scenario by scenario. The first pass fills one record per scenario for each room and
// for each group in it, the second adds up the room's P, and the third weights P by presence to
// get each group's R.
void TGeneralProject::CalcPromRiskWay1()
{
    QV_ASSERT(IsPromRisks(), "uGeneralProject: not the industrial method");
    QV_ASSERT(!FScenarioList->IsEmpty(), "uGeneralProject: no scenario");
    for (TRoomR *room : *FRoomList) {
        room->ClearRisks();
        for (TScenario *s : *FScenarioList) {
            const TPromRisk x = s->CalcRoomPromRisk(room, true);
            room->RiskList().append(x);
            for (const auto &group : *FGroupList) {
                // GetItem creates a missing entry with 0 hours, so a group not assigned to the
                // room gets a presence of 0 and adds nothing to its R.
                TGroupInRoom *entry = room->SelfGroups().GetItem(group.get());
                TPromRisk own = x;
                own.q_ProbabilityOfPresence =
                    TGroup::Calc_q_ProbabilityOfPresence(entry->HoursInDay, group->DaysInYear);
                entry->RiskList().append(own);
                entry->PromRisk = own;
            }
        }
    }
    // A fire room met in an earlier scenario is counted once.
    for (TRoomR *room : *FRoomList) {
        TPromRiskList &list = room->RiskList();
        long double sum = 0;
        for (int i = 0; i < list.size(); ++i) {
            int earlier = -1;
            // Each record sits at the index of its scenario. With fire rooms A, B, A in three
            // scenarios, record 2 finds record 0, gets QContainsInScenarioIdx = 0 and stays out of
            // the sum, which takes records 0 and 1 only.
            for (int j = 0; j < i && earlier < 0; ++j)
                if (list[j].SameQRoom(list[i]))
                    earlier = j;
            if (earlier >= 0) {
                list[i].QContainsInScenarioIdx = earlier;
            } else {
                TPromRisk copy = list[i];
                sum += copy.CalcP();
            }
        }
        room->PromRisk.P = static_cast<double>(sum);
        // From here on each record's P is the room's total, not the scenario's part of it. The
        // loop below relies on that when it reads only the first record, and adding the records up
        // would multiply the risk.
        for (TPromRisk &risk : list)
            risk.P = static_cast<double>(sum);
    }
    for (const auto &group : *FGroupList) {
        long double r = 0;
        for (TRoomR *room : *FRoomList) {
            const TGroupInRoom *entry = room->SelfGroups().Find(group.get());
            if (room->RiskList().isEmpty() || entry == nullptr || entry->RiskList().isEmpty())
                continue;
            r += static_cast<long double>(room->RiskList().first().P) *
                 entry->RiskList().first().q_ProbabilityOfPresence;
        }
        group->PromRisk.R = static_cast<double>(r);
    }
}

// Way 2 works for the building as a whole. The scenarios supply only Pe; the frequency is then
// split into fire in the room itself (b), fire in other rooms with automatic extinguishing (c) and
// fire in the remaining rooms (a), each with its own D.
void TGeneralProject::CalcPromRiskWay2()
{
    QV_ASSERT(IsPromRisks(), "uGeneralProject: not the industrial method");
    QV_ASSERT(!FScenarioList->IsEmpty(), "uGeneralProject: no scenario");
    QV_ASSERT(FPromZdanie->CalcType == ctpr2_Metoda34, "uGeneralProject: not the building method");
    const double q = CalcQZdanie();
    for (TRoomR *room : *FRoomList) {
        room->ClearRisks();
        for (TScenario *s : *FScenarioList) {
            TPromRisk x = s->CalcRoomPromRisk(room, false);
            x.Q = q;
            room->RiskList().append(x);
        }
    }
    for (TRoomR *room : *FRoomList) {
        if (room->RiskList().isEmpty())
            continue;
        TPromRisk a = room->RiskList().first();
        // The least Pe over all scenarios is used, and it must be set before b and c are copied
        // from a.
        a.Pe = room->MinPe();
        TPromRisk b = a; // fire in the room itself
        TPromRisk c = a; // fire in another room with automatic extinguishing
        b.D = CalcD(room, nullptr, true);
        // A negative Q marks a case that is not counted. It stays that way in PromRisk1 and
        // PromRisk2, so readers of those records have to check the sign.
        b.Q = -1;
        c.D = CalcDAupt(room);
        c.Q = -1;
        a.D = CalcD(room, nullptr, false);
        // Fire in the room itself is split off only if it changes D; otherwise it stays within a.
        // What b and c take is subtracted from a, so no fire counts twice: 0.044 with 0.0022 in
        // the room and 0.01 in extinguished rooms leaves a.Q = 0.0318.
        if (!a.SameD(b)) {
            b.Q = CalcQRoom(room, true);
            a.Q = static_cast<double>(static_cast<long double>(a.Q) - b.Q);
        }
        c.Q = CalcQRoomAupt(room);
        if (c.Q >= 0)
            a.Q = static_cast<double>(static_cast<long double>(a.Q) - c.Q);
        b.CalcQd();
        c.CalcQd();
        a.CalcQd();
        a.CalcP();
        long double p = a.P;
        if (b.Q >= 0)
            p += b.CalcP();
        if (c.Q >= 0)
            p += c.CalcP();
        // The stored P is the sum of the counted cases, while Q and D of the same record describe
        // case a alone.
        a.P = static_cast<double>(p);
        room->PromRisk1 = b;
        room->PromRisk2 = c;
        room->PromRisk = a;
    }
    if (!FPromZdanie->HaveInfoAboutPersonInRoom())
        return;
    for (TRoomR *room : *FRoomList)
        for (const auto &group : *FGroupList) {
            TGroupInRoom *entry = room->SelfGroups().GetItem(group.get());
            entry->PromRisk = TPromRisk();
            entry->PromRisk.q_ProbabilityOfPresence =
                TGroup::Calc_q_ProbabilityOfPresence(entry->HoursInDay, group->DaysInYear);
        }
    for (const auto &group : *FGroupList) {
        long double r = 0;
        // Find cannot return nullptr here, because the loop above has called GetItem for every
        // pair of room and group.
        for (TRoomR *room : *FRoomList)
            r += static_cast<long double>(
                     room->SelfGroups().Find(group.get())->PromRisk.q_ProbabilityOfPresence) *
                 room->PromRisk.P;
        group->PromRisk.R = static_cast<double>(r);
    }
}

// Way 3 takes the room risks of way 2 and assumes that each group spends all its hours in the
// building in the worst room. With P = 2e-6 there and 8 hours on 250 days, q is about 0.228 and R
// about 4.57e-7.
void TGeneralProject::CalcPromRiskWay3()
{
    CalcPromRiskWay2();
    double most = 0;
    for (TRoomR *room : *FRoomList)
        most = std::max(most, room->PromRisk.P);
    for (const auto &group : *FGroupList) {
        // Starts from a blank record, so nothing that way 2 may have written for the group
        // remains.
        group->PromRisk = TPromRisk();
        group->PromRisk.q_ProbabilityOfPresence = group->q_ProbabilityOfPresence();
        group->PromRisk.P = most;
        group->PromRisk.R =
            static_cast<double>(static_cast<long double>(most) * group->PromRisk.q_ProbabilityOfPresence);
    }
}

// ---- TScenario / TScenarioList --------------------------------------------------------------------

double TScenario::FindOchagRoomQ(TPromRisk &ARisk) const
{
    TRoomR *room = FireRoom();
    // Without a fire room the frequency is 0 and ARisk.QRoomIndex is left as it was.
    if (room == nullptr)
        return 0;
    ARisk.QRoomIndex = FOwnerReport->RoomList().IndexOf(room);
    return room->QualityValue();
}

// Builds the record of one room in this scenario. Way 1 asks for the full one; way 2 passes false
// and gets only the evacuation part, since it sets Q and D for the building itself.
TPromRisk TScenario::CalcRoomPromRisk(TRoomR *ARoom, bool AIsFull)
{
    TPromRisk risk;
    if (AIsFull) {
        risk.Q = FindOchagRoomQ(risk);
        risk.D = FOwnerReport->CalcD(ARoom, this, false);
    }
    risk.Pep = FCalcPointList->FindMinPep();
    risk.Pdv = ARoom->ExitProbability;
    // Evacuation fails only if both ways out fail: Pep = 0.99 and Pdv = 0.001 give 1 - 0.01 *
    // 0.999 = 0.99001.
    risk.Pe = static_cast<double>(1 - (1 - static_cast<long double>(risk.Pep)) *
                                          (1 - static_cast<long double>(risk.Pdv)));
    // Comes last, when D and Pe are both in place.
    if (AIsFull)
        risk.CalcQd();
    return risk;
}

// Scenarios with a manually set frequency are passed over, as their risk is kept per room; if all
// are such, the result is 0.
double TScenarioList::MaxPromRiskPotential()
{
    long double result = 0;
    for (TScenario *s : *this)
        if (s->PromZdanie().rgFireFrequency != ffFromManual_0)
            result = std::max(result, s->PromZdanie().FPrisk);
    return static_cast<double>(result);
}
