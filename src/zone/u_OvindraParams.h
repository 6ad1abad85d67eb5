#pragma once
// Run parameters of the zone fire model. TModelParams keeps the fixed 544-byte layout of the
// older single-model plan file; it is written and read through the explicit byte codec below,
// never by copying the C++ object, so the in-memory layout is free.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

// Kind of fire load (stored in one byte).
enum TGorNagruzka : uint8_t {
    gnHard = 0,       // solid load, the fire spreads in a circle
    gnAqua = 1,       // liquid, the whole area burns at once
    gnHardLinear = 2, // solid load, the fire spreads along a strip
};

// Plume correlation (stored in one byte).
enum TproizvodKol : uint8_t {
    tanaka = 0,
    mccefry = 1,
    NFPA92B = 2,
};

struct TModelParams {
    static constexpr int ByteSize = 544;
    static constexpr int ShortStringBytes = 256; // length byte + 255 characters

    double step = 0;          // time step, s
    int32_t Tmodel = 0;       // modelling time, s
    double Qn = 0;            // lower heat of combustion, J/kg
    double Vlin = 0;          // linear flame-spread speed, m/s
    double PSIud_orig = 0;    // specific mass burning rate, kg/(m2*s)
    double D = 0;             // smoke-forming ability, Np*m2/kg
    double Lo2 = 0;           // oxygen consumption, kg/kg
    double Li[3] = {0, 0, 0}; // yields of CO, CO2, HCl, kg/kg
    double T0 = 0;            // ambient temperature, K
    double Nu = 0;            // combustion completeness
    double Ro0 = 0;           // ambient density, kg/m3 (recomputed by every run)
    double RoJid = 0;         // liquid density, kg/m3 (kept, not used by the calculation)
    double Dist2Evak = 0;     // distance from the fire to the irradiated object, m
    double DefaultRoomHr = 0;
    double FpMax = 0; // maximum fire area, m2; <= 0 means the floor of the fire room
    TGorNagruzka GorNagruzka = gnHard;
    bool sredneobyem_ofp = false; // hazard factors as mean values of the layer
    TproizvodKol ProizvodKol = tanaka;
    double mf = 0;           // fire load per unit area, kg/m2
    double Mu = 0;           // critical optical density of smoke, Np/m
    QString GorNagruzkaText; // at most 255 characters of code page 1251 in the stored form
    double DefaultRoomHeight = 0;
    double DefaultRoomStartLux = 0;
    double DefaultRoomGd = 0;
    double DefaultDoorHeight = 0;
    double DefaultDoorWidth = 0;
    double DefaultWindowBottom = 0;
    double DefaultTv = 0;
    double Defaulttz = 0;
    double Td = 0;                  // start of smoke exhaust, s
    double T_pred = 0;              // critical temperature, K
    double RoO2_pred = 0;           // critical oxygen partial density, kg/m3
    double Roi_pred[3] = {0, 0, 0}; // critical partial densities of the gases, kg/m3
    double q_pred = 0;              // critical heat flux, W/m2
    double L_pred = 0;              // critical visibility, m (recomputed by every run)

    // The 544 stored bytes: little-endian, padding zero, the text in code page 1251.
    QByteArray ToBytes() const;
    // Reads the stored form; anything but exactly 544 bytes is refused with EQvError.
    // Enumeration bytes are kept as stored; the run refuses an unknown kind of load.
    static TModelParams FromBytes(QByteArrayView bytes);

    bool operator==(const TModelParams &other) const;
    bool operator!=(const TModelParams &other) const { return !(*this == other); }
};

// Derived constants of a run, set together with ModelParams before the run.
struct TProtectParams {
    double NuMulPsi = 0;        // Nu * psi (psi halved with automatic extinguishing)
    double Ro0MulT0Mul1040 = 0; // 353.5138 * 1040
    double Ro0MulT0 = 0;        // 353.5138
    double Ro0 = 0;             // 353.5138 / T0
};

// Extended run parameters.
class TModelParamsEx {
public:
    double WidthOfStripOfCombustibleLoad_b = 0; // width of the load strip for gnHardLinear, m

    void AssignTo(TModelParamsEx &dest) const
    {
        dest.WidthOfStripOfCombustibleLoad_b = WidthOfStripOfCombustibleLoad_b;
    }
    bool operator==(const TModelParamsEx &other) const = default;
};
