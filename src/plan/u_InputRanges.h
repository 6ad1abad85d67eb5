#pragma once
// The numbers the calculations read from the plan and from the zone model's parameters: what each
// may hold and the caption that names it, one table per kind of object. The dialogs give their
// fields these ranges and the checks before a calculation hold the stored values (a project file
// may carry anything) to the same ones, so the two cannot drift apart. The plan scale's length is
// TScale::LengthInput (base/u_Floors.h). Any thread.
#include "base/NumberRange.h"

#include <cstdint>
#include <limits>

// A room of the fire plan.
struct TRoomInputs {
    static constexpr TInputField Height{"Высота, м", {0, 10000}};
    static constexpr TInputField Area{"Площадь, м2", {0, 1e9}};
    static constexpr TInputField StartLux{"Начальная освещенность, Лк", {0, 1e6}};
    static constexpr TInputField Hr{"Высота рабочей зоны, м", {0, 1000}};
    static constexpr TInputField Gd{"Производительность системы дымоудаления, м3/ч", {0, 1e7}};
};

// A door or an opening without a door.
struct TDoorInputs {
    static constexpr TInputField Height{"Высота, м", {0, 10000}};
    static constexpr TInputField Width{"Ширина, м", {0, 1e9}};
    static constexpr TInputField tz{"Момент закрытия, с", {0, 1e7}};
};

// A window.
struct TWindowInputs {
    static constexpr TInputField Height{"Высота, м", {0, 100000}};
    static constexpr TInputField Width{"Ширина, м", {0, 100000}};
    static constexpr TInputField Bottom{"Нижняя граница, м", {0, 100000}};
    static constexpr TInputField Tv{"Температура вскрытия, K", {0, 1e8}};
};

// A calculation point.
struct TCalcPointInputs {
    static constexpr TInputField Hr{"Высота рабочей зоны, м", {0, 99}};
    static constexpr TInputField Dist2Evak{"Расстояние от центра горючей нагрузки, м", {0, 100}};
};

// The zone model's parameters (TModelParams and the strip width of TModelParamsEx). The heat of
// combustion is typed in MJ/kg and the outdoor temperature in degrees Celsius: the record holds
// J/kg and kelvin, and a check converts before it compares. A quantity the model divides by or
// takes a logarithm of starts at its smallest meaningful value (the reference tables' smallest
// lies well above it): a value such as 1E-320 is none.
struct TModelParamsInputs {
    // The step: the zone model takes steps below 1 s; its results stay sound up to 0.1 s, and
    // below 0.00001 s a step gains nothing but a longer run.
    static constexpr TInputField Step{"Шаг моделирования, c", {0.00001, 0.1}};
    // The step the parameters dialog takes. Users have always been told that a step above 0.0001 s
    // is not to be set: the dialog replaces a larger one by 0.0001 with that warning.
    static constexpr TInputField StepTyped{"Шаг моделирования, c", {0.00001, 0.0001}};
    // Whole seconds, at most a day: the record holds a 32-bit count.
    static constexpr TInputField Tmodel{"Время моделирования, c", {1, 86400, TLowerBound::Included, true}};
    // What the record holds when a project file gives a modelling time that is no whole 32-bit
    // number ("NaN", "1e308", "2.5"): refused by the check, shown blank by the dialog.
    static constexpr int32_t TmodelUnread = std::numeric_limits<int32_t>::min();
    static constexpr TInputField T0Celsius{"Температура наруж. воздуха, C", {-100, 100}};
    static constexpr TInputField Td{"Время срабатывания системы дымоудаления, с", {0, 86400}};

    static constexpr TInputField QnMJ{"Низшая теплота сгорания материала (Q), МДж/кг", {1, 150}};
    static constexpr TInputField Vlin{"Линейная скорость распространения пламени (vл), м/с", {0.0001, 10}};
    static constexpr TInputField Lo2{
        "Удельное потребление кислорода на сгорание 1 кг горючей нагрузки (LO2), кг/кг", {0, 10}};
    // A completeness: at most 1. The dialog takes 0 as "not given" (a scenario asks about it, and a
    // run refuses it).
    static constexpr TInputField Nu{"Коэффициент полноты сгорания η", {0.01, 1}};
    static constexpr TInputField PSIud{"Удельная массовая скорость выгорания горючей нагрузки ψF, кг/(м²·с)",
                                       {0.0001, 1}};
    static constexpr TInputField D{"Дымообразующая способность горящего материала (Dm), Нп·м²/кг",
                                   {0.1, 5000}};
    static constexpr TInputField LiHCl{
        "Удельное выделение хлороводорода с 1 кг горючей нагрузки (Lhcl), кг/кг", {0, 5}};
    static constexpr TInputField LiCO{"Удельное выделение угарного газа с 1 кг горючей нагрузки (LСO), кг/кг",
                                      {0, 5}};
    static constexpr TInputField LiCO2{
        "Удельное выделение углекислого газа с 1 кг горючей нагрузки (LCO2), кг/кг", {0, 5}};
    // Edited and stored; the calculation does not read it.
    static constexpr TInputField RoJid{"Плотность жидкости (pж), кг/м³", {0, 3000}};
    static constexpr TInputField Dist2Evak{"Расстояние от центра горючей нагрузки до облучаемого объекта, м",
                                           {0.01, 1000}};
    static constexpr TInputField mf{"Количество горючей нагрузки на единицу площади (mf), кг/м²",
                                    {0.01, 10000}};
    static constexpr TInputField StripWidth{"Ширина полосы горючей нагрузки, м", {0.01, 1000}};
    // A given area; 0 stands for the fire room's own area.
    static constexpr TInputField FpMax{"Максимальная площадь горения, кв. м.", {0, 1e9}};

    // The critical values of the hazard factors.
    static constexpr TInputField T_pred{"Температура, К", {273, 2000}};
    static constexpr TInputField RoO2_pred{"Парциальная плотность кислорода, кг/м3", {0.0000001, 1}};
    static constexpr TInputField Roi1_pred{"Парциальная плотность оксида углерода, кг/м3", {0.0000001, 2}};
    static constexpr TInputField Roi2_pred{"Парциальная плотность диоксида углерода, кг/м3", {0.0000001, 2}};
    static constexpr TInputField Roi3_pred{"Парциальная плотность хлороводорода, кг/м3", {0.0000001, 2}};
    static constexpr TInputField Mu{"Оптическая плотность дыма, Нп/м", {0.001, 100}};
    static constexpr TInputField q_pred{"Тепловой поток, Вт/м2", {1, 1e6}};

    // The defaults of new plan elements take the ranges of the elements.
    static constexpr TInputField DefaultRoomHeight{"Высота помещения, м", TRoomInputs::Height.Range};
    static constexpr TInputField DefaultRoomStartLux{"Начальная освещенность, Лк",
                                                     TRoomInputs::StartLux.Range};
    static constexpr TInputField DefaultRoomGd{"Производительность системы дымоудаления, м3/ч",
                                               TRoomInputs::Gd.Range};
    static constexpr TInputField DefaultRoomHr{"Высота рабочей зоны, м", TRoomInputs::Hr.Range};
    static constexpr TInputField DefaultDoorWidth{"Ширина дверного проема, м", TDoorInputs::Width.Range};
    static constexpr TInputField DefaultDoorHeight{"Высота дверного проема, м", TDoorInputs::Height.Range};
    static constexpr TInputField DefaultWindowBottom{"Нижняя граница оконного проема, м",
                                                     TWindowInputs::Bottom.Range};
    static constexpr TInputField Defaulttz{"Время закрытия дверного проема, с", TDoorInputs::tz.Range};
    static constexpr TInputField DefaultTv{"Температура вскрытия оконного проема, K",
                                           TWindowInputs::Tv.Range};

    // The offset of the stored temperature, as the model has always used it (not 273.15).
    static constexpr double KelvinOffset = 273;
    static constexpr double JoulesPerMJ = 1000000;
};

// A path segment of the evacuation network: 0 to 1000 m, typed with 3 decimals. The flow model
// divides by both sizes, so a check takes a size at those decimals: what rounds to 0 is no size.
struct TSegmentInputs {
    static constexpr TInputField Length{"Длина, м", {0, 1000}};
    static constexpr TInputField Width{"Ширина, м", {0, 1000}};
    static constexpr int Decimals = 3;
    // AValue is above 0 at the field's decimals.
    static bool Positive(double AValue);
};

// An entrance node of the evacuation network.
struct TEntranceInputs {
    static constexpr TInputField Persons{"Количество человек", {1, 100000, TLowerBound::Included, true}};
    // The person categories run from 0.03 to 1.58 m².
    static constexpr TInputField Plch{"Средняя площадь горизонтальной проекции человека, м²", {0.01, 5}};
};
