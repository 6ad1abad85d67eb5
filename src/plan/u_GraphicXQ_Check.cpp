// The checks of the fire plan before a calculation, with the texts the user sees, and the
// quantities the calculations take from the plan (door places, union links, fire area, person
// delay and door density).
#include "plan/u_GraphicXQ.h"

#include "base/FloatUtils.h"
#include "base/misc_Geometry.h"
#include "plan/u_InputRanges.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// Heights come from typed decimals: 0.9 + 2.1 must not count as above 3.0.
bool Below(double a, double b)
{
    // Strictly less and not equal within SameValue's tolerance, so !Below(a, b) means that a is
    // greater than b or practically equal to it. The height checks use it in both senses.
    return a < b && !SameValue(a, b);
}

QString Quoted(const QString &AText)
{
    return QLatin1Char('"') + AText + QLatin1Char('"');
}

// Scales are compared to 6 decimals, halves to the even neighbour.
double RoundScale(double AScale)
{
    // nearbyint follows the current rounding mode, which by default sends halves to even. For
    // example 0.01234567 becomes 12345.67, then 12346, then 0.012346. Two scales that agree to 6
    // decimals give the same double, so the caller may compare them with !=.
    return std::nearbyint(AScale * 1E6) / 1E6;
}

// Groups joined rooms; the plan is connected when one group is left.
class TDisjointSet {
public:
    // Every element starts as its own parent, that is as the root of a group of one. Elements are
    // 0 .. ACount - 1 and are not range-checked.
    explicit TDisjointSet(int ACount) : FParent(size_t(ACount))
    {
        std::iota(FParent.begin(), FParent.end(), 0);
    }
    int Find(int A)
    {
        // Walks up to the root, the element that is its own parent. On the way each visited
        // element is hung under its grandparent, which shortens the chain for later calls without
        // changing any group.
        while (FParent[size_t(A)] != A) {
            FParent[size_t(A)] = FParent[size_t(FParent[size_t(A)])];
            A = FParent[size_t(A)];
        }
        return A;
    }
    // Only roots are linked, so whole groups merge and not just the two elements. Joining two
    // members of one group sets a root's parent to itself and changes nothing.
    void Join(int A, int B) { FParent[size_t(Find(A))] = Find(B); }

private:
    std::vector<int> FParent;
};

// One input of the fire model and the field whose range its dialog lets a user type; a project
// file may still hold anything, which the model must never meet (it divides by and raises these
// values).
struct TInputValue {
    // Points to the shared field description, which has to outlive this short-lived pair.
    // ModelParamsOutOfRange also compares this pointer to tell which field it is looking at.
    const TInputField *Field;
    double Value;
};

// The first input out of its range, named with its object, field, value and allowed range;
// empty when all are in range.
QString FirstOutOfRange(const QString &AObject, std::initializer_list<TInputValue> AInputs)
{
    // The order of AInputs decides which fault the user sees when several values are out of range.
    for (const TInputValue &v : AInputs)
        if (!v.Field->Range.Holds(v.Value))
            return v.Field->OutOfRange(AObject, v.Value);
    return {};
}

// The zone model's parameters a run reads, as their dialog shows them (the heat in MJ/kg, the
// outdoor temperature in degrees Celsius), in the order of the dialog's pages.
QString ModelParamsOutOfRange(const TModelParams &p, TFpMaxIndex AMaxFireSquare, double AStripWidth)
{
    using P = TModelParamsInputs;
    const QString object = QStringLiteral("параметры модели пожара");
    // The spread speed is checked only for the two load kinds named here, and the strip width only
    // for gnHardLinear. A bad value left in a field that the chosen kind does not use must not
    // block the calculation.
    const bool spreads = p.GorNagruzka == gnHard || p.GorNagruzka == gnHardLinear;
    std::vector<TInputValue> inputs;
    if (spreads)
        inputs.push_back({&P::Vlin, p.Vlin});
    if (p.GorNagruzka == gnHardLinear)
        inputs.push_back({&P::StripWidth, AStripWidth});
    // The inputs are added in two blocks so that FpMax can come between them in dialog order. The
    // indexes of Li do not follow that order: HCl is Li[2], CO is Li[0] and CO2 is Li[1].
    const TInputValue rest[] = {
        {&P::QnMJ, p.Qn / P::JoulesPerMJ},
        {&P::Lo2, p.Lo2},
        {&P::Nu, p.Nu},
        {&P::PSIud, p.PSIud_orig},
        {&P::D, p.D},
        {&P::LiHCl, p.Li[2]},
        {&P::LiCO, p.Li[0]},
        {&P::LiCO2, p.Li[1]},
        {&P::Dist2Evak, p.Dist2Evak},
        {&P::mf, p.mf},
    };
    inputs.insert(inputs.end(), std::begin(rest), std::end(rest));
    // CalcFpMax reads FpMax only under fpmCustom; under the other rules its value has no effect
    // and is not checked.
    if (AMaxFireSquare == fpmCustom)
        inputs.push_back({&P::FpMax, p.FpMax});
    // T0 is kept in kelvin and converted here, so that both the range test and the number in the
    // message are in degrees Celsius, as the field is typed.
    const TInputValue later[] = {
        {&P::Tmodel, double(p.Tmodel)},
        {&P::Step, p.step},
        {&P::T0Celsius, p.T0 - P::KelvinOffset},
        {&P::Td, p.Td},
        {&P::T_pred, p.T_pred},
        {&P::RoO2_pred, p.RoO2_pred},
        {&P::Roi1_pred, p.Roi_pred[0]},
        {&P::Roi2_pred, p.Roi_pred[1]},
        {&P::Roi3_pred, p.Roi_pred[2]},
        {&P::Mu, p.Mu},
        {&P::q_pred, p.q_pred},
    };
    inputs.insert(inputs.end(), std::begin(later), std::end(later));
    for (const TInputValue &v : inputs) {
        if (v.Field->Range.Holds(v.Value))
            continue;
        // TmodelUnread marks a modelling time that could not be read from the project file as a
        // whole number. Showing the marker itself would only confuse the user, so the text says
        // what is wrong with the file instead. The branch is reached only while the marker lies
        // outside Tmodel's range, because values in range were skipped above.
        if (v.Field == &P::Tmodel && p.Tmodel == P::TmodelUnread) {
            QString request = P::Tmodel.Range.Request();
            // The last character of the request is cut off because the sentence it goes into ends
            // with its own exclamation mark.
            request.chop(1);
            return QStringLiteral(
                       "Ошибка, %1: значение поля «%2» в файле проекта не является целым числом, %3!")
                .arg(object, P::Tmodel.Name(), request);
        }
        return v.Field->OutOfRange(object, v.Value);
    }
    return {};
}

} // namespace

// The result is False in every case, so a check can report and fail in one return statement. The
// callback's answer is ignored because this is no question, and AObject reaches only the callback:
// the plan's own message box has no use for it.
bool TGraphicXQ::ShowCheckError(const TShowMessageProc &AShowMsg, const QString &AText,
                                TClonableObject *AObject)
{
    if (AShowMsg)
        AShowMsg(AText, AObject, false);
    else
        ShowPlanMessage(pmtError, QString(), AText);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Checks

bool TGraphicXQ::CheckErrors(bool AIsISM, const TShowMessageProc &AShowMsg, bool ACommonCheck)
{
    // The scale goes first because room areas depend on it, and they are checked below. Only the
    // individual-flow case demands one equal scale on all floors.
    if (!CheckFloorsScale(AIsISM, AShowMsg))
        return false;
    // The common check does without a fire room and, further down, without the model parameters.
    // Scales, rooms, doors, unions and floor heights are checked in both cases.
    if (!ACommonCheck && !(TClonableObject::IsAlive(FFireRoom) && FFireRoom->IsInCalc()))
        return ShowCheckError(AShowMsg, QStringLiteral("Укажите помещение с очагом пожара!"), nullptr);

    const int floorCount = FloorCount();
    const int roomCount = Rooms.InCalcCount();
    for (int i = 0; i < roomCount; ++i) {
        // Here i counts only the rooms in the calculation, so it is not an index for
        // Rooms.GetItem.
        TGraphicRoom *room = Rooms.GetItemInCalc(i);
        const QString name = room->GetName();
        // The area is the room's own, without the rest of its union. The ranges are tested before
        // the special cases below, so the more specific texts appear only for values that the
        // field itself accepts.
        const QString outOfRange = FirstOutOfRange(QStringLiteral("помещение ") + Quoted(name),
                                                   {{&TRoomInputs::Height, room->Height},
                                                    {&TRoomInputs::Area, GetSForRoom(room, false)},
                                                    {&TRoomInputs::StartLux, room->StartLux},
                                                    {&TRoomInputs::Hr, room->hr},
                                                    {&TRoomInputs::Gd, room->Gd}});
        if (!outOfRange.isEmpty())
            return ShowCheckError(AShowMsg, outOfRange, room);
        // Equality is allowed here: a working zone of 2.0 in a room 2.0 high passes.
        if (Below(room->Height, room->hr))
            return ShowCheckError(
                AShowMsg,
                QStringLiteral("Ошибка, высота помещения \"%1\" не может быть меньше высоты рабочей зоны!")
                    .arg(name),
                room);
        if (IsZero(room->StartLux) || IsZero(room->Height))
            return ShowCheckError(
                AShowMsg, QStringLiteral("Ошибка, не задан один из параметров помещения \"%1\"!").arg(name),
                room);
        if (room->hr <= 0)
            return ShowCheckError(
                AShowMsg,
                QStringLiteral("Ошибка, высота рабочей зоны для помещения \"%1\" должна быть больше нуля!")
                    .arg(name),
                room);
        // Floor numbers count from 0. With 3 floors the highest allowed top floor is 2; a room
        // reaching floor 3 is refused and the message calls it floor 4.
        if (room->GetTopFloor() >= floorCount)
            return ShowCheckError(
                AShowMsg,
                QStringLiteral("Ошибка, помещение \"%1\" расположенное на %2 этажах, расположено на "
                               "этаже %3 (по порядку), который выше самого верхнего этажа здания!")
                    .arg(name)
                    .arg(room->ActiveFloorCount())
                    .arg(room->GetTopFloor() + 1),
                room);
        // Points are reached through their rooms, so those of a room outside the calculation are
        // not checked.
        for (TCalcPoint *point : *room->CalcPointList()) {
            const QString pointOutOfRange = FirstOutOfRange(
                QStringLiteral("расчетная точка ") + Quoted(point->GetName()),
                {{&TCalcPointInputs::Hr, point->Hr()}, {&TCalcPointInputs::Dist2Evak, point->Dist2Evak()}});
            if (!pointOutOfRange.isEmpty())
                return ShowCheckError(AShowMsg, pointOutOfRange, point);
            // Stricter than the room's own test above: the point must lie really below the room's
            // height. In a room 3.0 high a point at 3.0 is refused and one at 2.9 passes.
            if (!Below(point->Hr(), room->Height))
                return ShowCheckError(
                    AShowMsg,
                    QStringLiteral("Ошибка, высота рабочей зоны для расчетной точки для помещения "
                                   "\"%1\" не может быть больше высоты помещения")
                        .arg(name),
                    room);
            if (point->Hr() <= 0)
                return ShowCheckError(
                    AShowMsg,
                    QStringLiteral("Ошибка, высота рабочей зоны для расчетной точки для помещения "
                                   "\"%1\" должна быть больше нуля")
                        .arg(name),
                    point);
        }
    }

    const int doorCount = Doors.InCalcCount();
    // With True the indexes count all rooms, which is what Rooms.GetItem expects below. Indexes
    // among the calculated rooms would name the wrong room as soon as one is left out. The grid is
    // built once, before the loop, so that each door need not search every room.
    const TDoorRooms doorRooms(*this, true);
    for (int i = 0; i < doorCount; ++i) {
        TGraphicDoor *door = Doors.GetItemInCalc(i);
        const bool window = door->ProemType == ptWindow;
        // Windows and doors have separate field descriptions: a window is also checked for its
        // lower edge and Tv, any other opening for tz.
        const QString outOfRange = window
                                       ? FirstOutOfRange(QStringLiteral("окно ") + Quoted(door->GetName()),
                                                         {{&TWindowInputs::Height, door->Height},
                                                          {&TWindowInputs::Width, door->Width},
                                                          {&TWindowInputs::Bottom, door->Bottom},
                                                          {&TWindowInputs::Tv, door->Tv}})
                                       : FirstOutOfRange(QStringLiteral("проем ") + Quoted(door->GetName()),
                                                         {{&TDoorInputs::Height, door->Height},
                                                          {&TDoorInputs::Width, door->Width},
                                                          {&TDoorInputs::tz, door->tz}});
        if (!outOfRange.isEmpty())
            return ShowCheckError(AShowMsg, outOfRange, door);
        const TConnectingRooms rooms = doorRooms.Find(door);
        if (rooms.isEmpty())
            return ShowCheckError(
                AShowMsg, QStringLiteral("Ошибка, одна из дверей (окон) не принадлежит ни одной комнате!"),
                door);
        // One room means an opening to the outside and two an opening between rooms; more cannot
        // be modelled as a link. The size test also guards the access to rooms[2] in the message.
        if (rooms.size() >= 3)
            return ShowCheckError(
                AShowMsg,
                QStringLiteral("Ошибка, одна из дверей (окон) соединяет более двух комнат!\r\n"
                               "Комнаты: %1, %2, %3")
                    .arg(Rooms.GetItem(rooms[0])->FullName(), Rooms.GetItem(rooms[1])->FullName(),
                         Rooms.GetItem(rooms[2])->FullName()),
                door);
        if (IsZero(door->Height) || IsZero(door->Width)) {
            QStringList names;
            for (int index : rooms)
                names << Quoted(Rooms.GetItem(index)->GetName());
            QString text = QStringLiteral("Ошибка, не задан один из параметров двери (окна)");
            if (!names.isEmpty())
                text += QStringLiteral(" между комнатами ") + names.join(QStringLiteral(", "));
            return ShowCheckError(AShowMsg, text + QLatin1Char('!'), door);
        }
        for (int index : rooms) {
            TGraphicRoom *room = Rooms.GetItem(index);
            // Tested against every room the door touches, so the lowest one decides. A door 2.1
            // high between rooms of 3.0 and 2.1 passes; with a room of 2.0 it fails.
            if (Below(room->Height, door->Height))
                return ShowCheckError(
                    AShowMsg,
                    QStringLiteral("Ошибка, к комнате \"%1\" прилегает дверной проем с большей высотой!")
                        .arg(room->GetName()),
                    door);
            // For a window the top edge counts, not just its height. With the lower edge at 0.9
            // and a height of 2.0 the top is at 2.9 and fits a room of 3.0; with the lower edge at
            // 1.2 the top is at 3.2 and is refused.
            if (door->ProemType == ptWindow && Below(room->Height, door->Bottom + door->Height))
                return ShowCheckError(
                    AShowMsg,
                    QStringLiteral("Ошибка, у комнаты \"%1\" оконный проем выше высоты комнаты "
                                   "(Смотреть параметры: Высота, Нижняя граница)!")
                        .arg(room->GetName()),
                    door);
        }
    }

    for (TRoomUnion *unionRoom : FRoomUnionList)
        if (!CheckUnion(unionRoom))
            return ShowCheckError(
                AShowMsg,
                QStringLiteral("Ошибка, части объединенного помещения \"%1\" не связаны проемами!")
                    .arg(unionRoom->GetName()),
                unionRoom);

    // The common check ends here, before the parameters of the fire model, and goes straight to
    // the questions about heights.
    if (ACommonCheck)
        return CheckHeightFloors(AShowMsg);
    const TModelParams &p = FXQOptions->ModelParams;
    // The texts of the faults a user meets most; a value that is no finite number or lies beyond
    // what the dialog takes (a project file may hold anything) is named with its field and range.
    if (std::isfinite(p.step) && p.step <= 0)
        return ShowCheckError(AShowMsg, QStringLiteral("Ошибка, шаг должен быть больше 0!"), nullptr);
    // The two times are compared only when both are meaningful. A step out of range or an unread
    // modelling time falls through to ModelParamsOutOfRange, which names the field. Equal values
    // are refused: with a step of 1 a modelling time of 1 fails and 2 passes.
    if (TModelParamsInputs::Step.Range.Holds(p.step) && p.Tmodel != TModelParamsInputs::TmodelUnread &&
        !(p.Tmodel > p.step))
        return ShowCheckError(
            AShowMsg, QStringLiteral("Ошибка, время моделирования должно быть больше шага!"), nullptr);
    if (std::isfinite(p.T0) && p.T0 <= 0)
        return ShowCheckError(AShowMsg, QStringLiteral("Ошибка, начальная температура должна быть больше 0!"),
                              nullptr);
    // The strip width is kept in ModelParamsEx, apart from the parameter record, and is therefore
    // passed separately.
    const QString paramsOutOfRange = ModelParamsOutOfRange(
        p, FXQOptions->MaxFireSquareIndex(), FXQOptions->ModelParamsEx()->WidthOfStripOfCombustibleLoad_b);
    if (!paramsOutOfRange.isEmpty())
        return ShowCheckError(AShowMsg, paramsOutOfRange, nullptr);
    // The questions come last, so the user is asked to overrule something only when no hard error
    // is left.
    return CheckHeightFloors(AShowMsg);
}

bool TGraphicXQ::CheckFloorsScale(bool AEqualAll, const TShowMessageProc &AShowMsg)
{
    // Floors without a scale are collected and named in one message, while a length out of range
    // stops the loop at once. Such a length is therefore reported before any missing scale, even
    // one on a lower floor.
    QStringList missing;
    double first = 0;
    bool mismatch = false;
    const int count = FloorCount();
    for (int i = 0; i < count; ++i) {
        // Floors left out of the calculation need no scale and take no part in the comparison.
        if (!GetInCalcFloor(i, 1))
            continue;
        const TScale *scale = FloorScale(i);
        if (scale == nullptr || scale->IsEmpty()) {
            missing << Quoted(FFloorList->GetFloorName(i));
            continue;
        }
        // A length from a file beyond what the scale dialog takes would make every area endless.
        if (!TScale::LengthInput.Range.Holds(scale->Length()))
            return ShowCheckError(AShowMsg,
                                  TScale::LengthInput.OutOfRange(QStringLiteral("масштаб этажа ") +
                                                                     Quoted(FFloorList->GetFloorName(i)),
                                                                 scale->Length()),
                                  nullptr);
        if (!AEqualAll)
            continue;
        const double rounded = RoundScale(scale->Scale());
        // Zero stands for "no scale taken yet"; later floors are compared with the first one. The
        // scales 0.0200001 and 0.0200004 both round to 0.02 and count as equal.
        if (first == 0)
            first = rounded;
        else if (rounded != first)
            mismatch = true;
    }
    if (!missing.isEmpty())
        return ShowCheckError(AShowMsg,
                              QStringLiteral("Ошибка, не задан масштаб схемы на этажах: \r") +
                                  missing.join(QStringLiteral(", ")),
                              nullptr);
    if (mismatch)
        return ShowCheckError(
            AShowMsg, QStringLiteral("Для всех этажей должен быть задан один и тот же масштаб."), nullptr);
    return true;
}

bool TGraphicXQ::CheckHeightFloors(const TShowMessageProc &AShowMsg)
{
    // True when the user lets the calculation go on.
    const auto ask = [&](const QString &AText, TClonableObject *AObject) {
        // The two ways of asking answer in opposite senses. The callback returns True to stop, so
        // its answer is inverted, while the message box returns True for "Yes", which means go on.
        if (AShowMsg)
            return !AShowMsg(AText, AObject, true);
        return ShowPlanMessage(pmtQuestion, QStringLiteral("Внимание!"), AText);
    };
    const QList<double> maxima = MaxHeightFloors();
    const int roomCount = Rooms.InCalcCount();
    for (int i = 0; i < roomCount; ++i) {
        TGraphicRoom *room = Rooms.GetItemInCalc(i);
        if (room->ActiveFloorCount() <= 1)
            continue;
        // The room must be at least as high as the floors it spans together. Over floors with
        // maxima of 3.0 and 3.3 the sum is 6.3, so a room of 6.0 raises the question. A floor
        // outside the list of maxima adds nothing to the sum.
        double sum = 0;
        QStringList floors;
        for (int f = room->Floor(); f <= room->GetTopFloor(); ++f) {
            floors << QString::number(f + 1);
            if (f >= 0 && f < maxima.size())
                sum += maxima[f];
        }
        // The question is put only when the height falls short, and once for each such room. A
        // "Yes" goes on to the next room; the first "No" ends the whole check.
        if (Below(room->Height, sum) &&
            !ask(QStringLiteral(
                     "Высота комнаты \"%1\", расположенной на %2 этажах, должна быть больше или равна %3 м "
                     "(сумма максимальных высот этих этажей)!\r\n\r\nПродолжить расчет?")
                     .arg(room->GetName(), floors.join(QStringLiteral(", ")), FloatToShortStr(sum)),
                 room))
            return false;
    }
    const int doorCount = Doors.InCalcCount();
    const TDoorRooms doorRooms(*this, true);
    for (int i = 0; i < doorCount; ++i) {
        TGraphicDoor *door = Doors.GetItemInCalc(i);
        const int f = door->Floor();
        // A floor with no positive maximum height gives nothing to compare with.
        if (f < 0 || f >= maxima.size() || maxima[f] <= 0)
            continue;
        // The lower edge counts for every kind of opening here, and only the floor the opening
        // stands on is looked at.
        if (Below(maxima[f], door->Height + door->Bottom) &&
            !ask(QStringLiteral("Высота проема \"%1\" не должна превышать высоту этажа \"%2\" (%3 м)!\r\n\r\n"
                                "Продолжить расчет?")
                     .arg(door->GetName(), FFloorList->GetFloorName(f), FloatToShortStr(maxima[f])),
                 door))
            return false;
    }
    return true;
}

bool TGraphicXQ::CheckErrorsIsm(const TShowMessageProc &AShowMsg, bool ACommonCheck)
{
    // Unlike the zone-model check, this one demands the same scale on all floors in the
    // calculation, whatever ACommonCheck says.
    if (!CheckFloorsScale(true, AShowMsg))
        return false;
    // What is missing from the plan is gathered into one message, so that the user can supply it
    // all in one go. The common check asks only for the building border.
    QStringList parts;
    if (!ACommonCheck) {
        if (FPersonList.InCalcCount() == 0)
            parts << QStringLiteral("Отсутствуют люди, которые будут эвакуироваться.");
        if (FSafeAreaList.InCalcCount() == 0)
            parts << QStringLiteral("Отсутствуют безопасные зоны.");
    }
    if (FBuildingBorder.IsEmpty())
        parts << QStringLiteral("Не задана граница здания.");
    if (!parts.isEmpty())
        return ShowCheckError(AShowMsg, parts.join(QLatin1Char('\r')), nullptr);

    for (TGraphicDoor *door : Doors) {
        // Check mode sets Valid afresh, so the answer does not rest on a state from before the
        // last edit. This covers all doors of the plan, not only those in the calculation.
        DoorValidation(door, true, false);
        if (door->Valid == dvFalse)
            return ShowCheckError(AShowMsg,
                                  QStringLiteral("Проверьте размещение проема \"%1\" (%2).")
                                      .arg(door->GetName(), FFloorList->GetFloorName(door->Floor())),
                                  door);
        if (door->Valid == dvFalseOut)
            return ShowCheckError(
                AShowMsg,
                QStringLiteral("Проем \"%1\" (%2), ведущий на улицу, не пересекает границу здания.")
                    .arg(door->GetName(), FFloorList->GetFloorName(door->Floor())),
                door);
    }

    // The list fixes a number for each person. The rectangles, the sort order and the pairs below
    // all refer to persons by this number.
    QList<TXqPerson *> persons;
    const int personCount = FPersonList.InCalcCount();
    persons.reserve(personCount);
    for (int i = 0; i < personCount; ++i)
        persons << FPersonList.GetItemInCalc(i);

    // All badly placed persons are named in the text, but the message can point to one object
    // only, and that is the first of them.
    QStringList badPlaces;
    TXqPerson *firstBad = nullptr;
    for (TXqPerson *person : persons) {
        if (IsPersonPosValid(person))
            continue;
        if (firstBad == nullptr)
            firstBad = person;
        badPlaces << QStringLiteral("\"%1\" (%2)")
                         .arg(person->DispName(false, false), FFloorList->GetFloorName(person->Floor()));
    }
    if (firstBad != nullptr)
        return ShowCheckError(AShowMsg,
                              QStringLiteral("Несколько человек находятся в непроходимой зоне:\r") +
                                  badPlaces.join(QLatin1Char('\r')),
                              firstBad);

    // Pairs are found by a sweep over the squares sorted by their left edge, then reported in
    // list order: the plain pair loop is too slow for a large building.
    const int n = int(persons.size());
    std::vector<QRect> rects(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The square's size on the plan depends on the scale of the person's own floor; without a
        // scale 0 is passed.
        const TScale *scale = FloorScale(persons[i]->Floor());
        rects[size_t(i)] = persons[i]->ClipRect(scale == nullptr ? 0 : scale->Scale());
    }
    // The numbers are sorted instead of the persons or rectangles, so that both stay in list order
    // for the report.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Sorting by floor first keeps the persons of a floor together, which the break in the sweep
    // relies on. The number decides between equal left edges, so the order is the same on every
    // run.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int fa = persons[a]->Floor(), fb = persons[b]->Floor();
        if (fa != fb)
            return fa < fb;
        return rects[size_t(a)].x() != rects[size_t(b)].x() ? rects[size_t(a)].x() < rects[size_t(b)].x()
                                                            : a < b;
    });
    std::vector<std::pair<int, int>> pairs;
    for (size_t k = 0; k < order.size(); ++k) {
        const int a = order[k];
        const QRect &ra = rects[size_t(a)];
        for (size_t m = k + 1; m < order.size(); ++m) {
            const int b = order[m];
            const QRect &rb = rects[size_t(b)];
            // Every later square on this floor starts at least as far right as this one, so none
            // of them can meet ra either. If ra's right edge is at 40, a square starting at 40 is
            // still tested and one at 41 ends the inner loop.
            if (persons[b]->Floor() != persons[a]->Floor() || rb.x() > RectRight(ra))
                break;
            // The same overlap test as TXqPerson::IsCollision, edges included.
            if (!(RectBottom(ra) < rb.y() || ra.y() > RectBottom(rb)))
                pairs.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    if (!pairs.empty()) {
        // The sweep finds pairs from left to right. As each pair holds its smaller number first,
        // sorting brings them back into list order, and the first pair gives the person the
        // message points to.
        std::sort(pairs.begin(), pairs.end());
        QStringList lines;
        for (const auto &[a, b] : pairs)
            lines << QStringLiteral("\"%1\" <-> \"%2\" (%3)")
                         .arg(persons[a]->DispName(false, false), persons[b]->DispName(false, false),
                              FFloorList->GetFloorName(persons[a]->Floor()));
        return ShowCheckError(AShowMsg,
                              QStringLiteral("Несколько человек находятся в одном пространстве:\r") +
                                  lines.join(QLatin1Char('\r')),
                              persons[pairs.front().first]);
    }
    return true;
}

bool TGraphicXQ::CheckUnion(const TRoomUnion *AUnion)
{
    // No union counts as connected, as does a union with fewer than two live rooms below.
    if (AUnion == nullptr)
        return true;
    QList<TGraphicRoom *> rooms;
    for (int i = 0; i < AUnion->Count(); ++i)
        if (AUnion->GetItems(i)->IsAlive())
            rooms << AUnion->GetItems(i);
    // One live room, or none at all, has nothing to connect.
    if (rooms.size() <= 1)
        return true;
    // Groups are numbered by position in the local list of live rooms, not by the index in the
    // union or in Rooms.
    TDisjointSet groups(int(rooms.size()));
    for (TGraphicDoor *door : Doors) {
        if (door->ProemType == ptWindow || door->Bounds.size() < 4)
            continue;
        int r[4];
        bool inside = true;
        // All four corners must lie in live rooms of this union. The search stops at the first
        // corner that does not, leaving the rest of r unset, so the test of inside has to come
        // before r is read. Where rooms overlap, the first in union order takes the corner.
        for (int v = 0; v < 4 && inside; ++v) {
            r[v] = -1;
            for (int k = 0; k < rooms.size(); ++k) {
                if (rooms[k]->SameFloor(door) && rooms[k]->InPlace(door->Bounds[v])) {
                    r[v] = k;
                    break;
                }
            }
            inside = r[v] >= 0;
        }
        if (!inside)
            continue;
        // The corners run round the door, so it joins two rooms when two neighbouring corners lie
        // in one and the opposite two in the other. r = {0, 1, 1, 0} joins rooms 0 and 1 through
        // the first case, {0, 0, 2, 2} joins 0 and 2 through the second, and {0, 1, 1, 1} joins
        // nothing.
        if (r[0] != r[1] && r[3] == r[0] && r[2] == r[1])
            groups.Join(r[0], r[1]);
        else if (r[3] != r[0] && r[1] == r[0] && r[2] == r[3])
            groups.Join(r[0], r[3]);
    }
    // Being connected means sharing one root, so comparing every room with room 0 is enough.
    const int root = groups.Find(0);
    for (int k = 1; k < rooms.size(); ++k)
        if (groups.Find(k) != root)
            return false;
    return true;
}

void TGraphicXQ::SetupDoorUnion(int AFloorIndex)
{
    const TDoorRooms doorRooms(*this, true);
    for (TGraphicDoor *door : Doors) {
        // Windows and doors of other floors are skipped entirely and keep whatever link they have.
        if (door->ProemType == ptWindow || (AFloorIndex >= 0 && !door->InFloor(AFloorIndex)))
            continue;
        TRoomUnion *found = nullptr;
        const TConnectingRooms rooms = doorRooms.Find(door);
        // Only the first two rooms found count. The door is linked when both belong to the same
        // union; with rooms of different unions, or of none, found stays nullptr.
        if (rooms.size() >= 2 && rooms[0] != rooms[1]) {
            TGraphicRoom *a = Rooms.GetItem(rooms[0]);
            TGraphicRoom *b = Rooms.GetItem(rooms[1]);
            if (a->InUnion() && a->UnionRoom() == b->UnionRoom())
                found = a->UnionRoom();
        }
        // Called with nullptr as well, which removes the link a door still has from a union that
        // no longer holds both rooms.
        door->SetUnionRoom(found);
    }
}

bool TGraphicXQ::PlacesInDoor(TGraphicDoor *ADoor, TXqGraphicObject *(&APlaces)[2])
{
    // Both places are cleared first, so an early False leaves no old pointers behind. A False
    // after the search may still leave one place filled, so the result must be tested before the
    // places are used.
    APlaces[0] = nullptr;
    APlaces[1] = nullptr;
    if (ADoor == nullptr || ADoor->ProemType == ptWindow)
        return false;
    // dvEmpty means not checked since the last change. Only then is the check run; otherwise the
    // stored result is used.
    if (ADoor->Valid == dvEmpty)
        DoorValidation(ADoor, true, false);
    // A valid door to the outside needs a place at one end, a valid inner door at both. Any other
    // state needs none and gives False.
    const int needed = ADoor->Valid == dvTrueOut ? 1 : ADoor->Valid == dvTrueInt ? 2 : 0;
    if (needed == 0 || ADoor->Bounds.size() < 3)
        return false;
    // Corners 1 and 2 lie at opposite ends of the door, so one point stands for each end.
    const QPoint vertex[2] = {ADoor->Bounds[1], ADoor->Bounds[2]};
    const int floor = ADoor->Floor();
    int found = 0;
    const auto search = [&](auto &AList) {
        for (auto *item : AList) {
            if (found >= needed)
                return;
            if (!item->InFloor(floor))
                continue;
            // An item takes at most one end, the first free one it holds, so one room can never
            // stand at both ends. The search stops as soon as enough places are found.
            for (int e = 0; e < 2; ++e) {
                if (APlaces[e] == nullptr && item->InPlace(vertex[e])) {
                    APlaces[e] = item;
                    ++found;
                    break;
                }
            }
        }
    };
    // Landings are searched before rooms, so where both hold a corner the landing gets it. Rooms
    // fill only the ends still free.
    search(FEntryList);
    if (found < needed)
        search(Rooms);
    return found >= needed;
}

QString TGraphicXQ::DoorFullName(TGraphicDoor *ADoor, bool AAllowInUnion)
{
    TXqGraphicObject *places[2];
    if (!PlacesInDoor(ADoor, places))
        return QString();
    QString texts[2];
    for (int e = 0; e < 2; ++e) {
        if (auto *room = dynamic_cast<TGraphicRoom *>(places[e])) {
            // Unless rooms inside a union are wanted by name, the union stands in for its room.
            // For a door between two rooms of one union both places then become the same object,
            // and the test below gives an empty name.
            if (room->InUnion() && !AAllowInUnion)
                places[e] = room->UnionRoom();
            texts[e] = Quoted(places[e]->GetName());
        } else if (places[e] != nullptr) {
            texts[e] = Quoted(QStringLiteral("Площадка"));
        }
    }
    if (places[0] == places[1])
        return QString();
    if (!texts[0].isEmpty() && !texts[1].isEmpty())
        return QStringLiteral("из ") + texts[0] + QStringLiteral(" в ") + texts[1];
    // Only one end has a place, at either index, so the one text that is set names the room or
    // landing the door leads out of.
    return QStringLiteral("из ") + (texts[0].isEmpty() ? texts[1] : texts[0]) + QStringLiteral(" наружу");
}

// ---------------------------------------------------------------------------------------------
// Derived quantities

double TGraphicXQ::FpMaxByIndex(TFpMaxIndex AIndex, double AS)
{
    // For an area of 20 the three rules give 20, 40 and 80. fpmCustom has no factor and must be
    // handled before the call, as CalcFpMax does.
    switch (AIndex) {
    case fpmSquare1:
        return AS;
    case fpmSquare2:
        return 2 * AS;
    case fpmSquare4:
        return 4 * AS;
    default:
        QV_CHECK(false);
        return 0;
    }
}

double TGraphicXQ::CalcFpMax()
{
    if (FXQOptions->MaxFireSquareIndex() == fpmCustom)
        return FXQOptions->ModelParams.FpMax;
    if (!TClonableObject::IsAlive(FFireRoom))
        return 0;
    // The area is that of the whole union when the fire room is in one. A room of 20 in a union of
    // 50 gives 100 under fpmSquare2.
    return FpMaxByIndex(FXQOptions->MaxFireSquareIndex(), GetSForRoom(FFireRoom, true));
}

double TGraphicXQ::PersonModelDelay(const TXqPerson *APerson, bool AIsDefault)
{
    QV_CHECK(APerson != nullptr);
    // A delay set on the person wins over everything derived below. Zero means not set, and
    // AIsDefault asks for the derived value even when one is set.
    if (!IsZero(APerson->ModelDelay()) && !AIsDefault)
        return APerson->ModelDelay();
    const double d = FIsmOptions->DefaultModelDelay();
    if (!PersonInFireSite(APerson, true))
        return d;
    // The area of the fire site is that of the whole union if the fire room is in one, matching
    // the True passed to PersonInFireSite. It feeds FireSiteModelDelay together with the default
    // delay.
    double f = 0;
    if (TClonableObject::IsAlive(FFireRoom)) {
        const TGraphicRoom *site = FFireRoom->InUnion() ? FFireRoom->UnionRoom() : FFireRoom;
        const TScale *scale = FloorScale(APerson->Floor());
        f = site->GetS(scale == nullptr ? 0 : scale->Scale());
    }
    return FireSiteModelDelay(true, f, d);
}

bool TGraphicXQ::PersonInDoorArea(const TXqPerson *APerson, double AT, const TGraphicDoor *ADoor,
                                  double ADist)
{
    if (APerson == nullptr || ADoor == nullptr || ADoor->Bounds.size() < 4)
        return false;
    // A negative index means that the person has no position on the door's floor at time AT and so
    // cannot be at the door.
    const int i = APerson->PosAt(ADoor->Floor(), AT);
    if (i < 0)
        return false;
    const int m = FIsmOptions->DistanceCell(ADist);
    const THPointList &points = APerson->History().Points();
    const QPolygon &edge = ADoor->Bounds;
    bool armed = false;
    // Looks ahead over at most m steps of the recorded path, each running from point j - 1 to
    // point j. With i = 10 and m = 4 these are the steps 10-11 to 13-14. The sum is taken in 64
    // bits so that a large m cannot overflow it.
    for (qint64 j = qint64(i) + 1; j <= qint64(i) + m && j < points.size(); ++j) {
        const QPoint a(points[j - 1].X, points[j - 1].Y);
        const QPoint b(points[j].X, points[j].Y);
        // Edges 0-1 and 2-3 are the two ends of the door. The person counts once two separate
        // steps have crossed an end: the first arms the test and the second confirms it. A single
        // step counts once, even if it crosses both ends.
        if (SegmentsIntersect(a, b, edge[0], edge[1]) || SegmentsIntersect(a, b, edge[2], edge[3])) {
            if (armed)
                return true;
            armed = true;
        }
    }
    return false;
}

double TGraphicXQ::DensityDoor(const TGraphicDoor *ADoor, double AT)
{
    // A door without width holds nobody; the density would divide by zero.
    if (ADoor == nullptr || ADoor->Width <= 0 || IsZero(ADoor->Width))
        return 0;
    double sum = 0;
    for (TXqPerson *person : FPersonList)
        if (PersonInDoorArea(person, AT, ADoor, 2.0))
            sum += person->SquareProj();
    // The divisor is the area of a strip as wide as the door and 2 long, matching the distance of
    // 2.0 passed above; the two must change together. With a width of 1.2 the strip is 2.4: a sum
    // of 0.48 gives 0.2, and a sum of 3.0 gives 1.25, which is cut to 0.9.
    return std::min(sum / (2 * ADoor->Width), 0.9);
}
