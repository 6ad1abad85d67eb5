#pragma once
// Result record of the industrial method per room, group and scenario, the enumerations that
// choose how the method runs and the yearly fire frequencies per square metre.
#include <QList>
#include <cstdint>

// Stored as ordinals: never renumber.
enum TFireFrequency : std::uint8_t {
    ffFromManual_0 = 0,
    ffForSquareMore1000_1 = 1,
    ffIndustrialAndWarehouse_2 = 2,
};

enum TCalcTypePromRisk : std::uint8_t {
    ctpr1_RoomCountEqualScenarioCount = 0, // one scenario per room
    ctpr2_Metoda34 = 1,                    // one most dangerous scenario for the building
};

enum TCalcWayPromRisk : std::uint8_t {
    cwCalcWay1 = 0,
    cwCalcWay2 = 1,
    cwCalcWay3 = 2,
};

enum TPdv : std::uint8_t {
    pdvAvalaible = 0,
    pdvAbsent = 1,
};

struct TPromRisk {
    double R = 0;                       // individual risk R = P × q
    double q_ProbabilityOfPresence = 0; // q
    double P = 0;                       // potential risk P = Q × Qd
    double Q = 0;                       // fire frequency per year; -1 marks an unused record
    double Qd = 0;                      // (1 − Pe)(1 − D)
    double D = 0;                       // effective operation of the protection systems
    double Pe = 0;                      // 1 − (1 − Pep)(1 − Pdv)
    double Pep = 0;                     // evacuation along the escape routes
    double Pdv = 0;                     // leaving through emergency or other exits
    int QRoomIndex = -1;                // room whose Q is used; -1 none
    int QContainsInScenarioIdx = -1;    // scenario that contains that room; -1 none

    double CalcQd();
    double CalcP();
    bool IsEmpty() const;
    bool SameD(const TPromRisk &ARisk) const;
    bool SameQRoom(const TPromRisk &ARisk) const;
};

using TPromRiskList = QList<TPromRisk>;

// Highest fire-load category id of the per-square-metre table.
constexpr int kMaxQualityId = 11;

// Fires per year and m² of fire-load category AId (0..11); any other id raises EQvError.
double QualityFrequency(int AId);
