/*
 * Converts a TModelParams to its fixed little-endian record and back. ToBytes and FromBytes go
 * field by field through one shared table of offsets, so a field added or moved has to change in
 * the table and in both methods alike. Doubles pass through putDouble and getDouble as raw bit
 * patterns, and the text is stored as a length byte followed by its characters. Equality also
 * rests on the stored form, which makes ToBytes part of the comparison rule as well as of the file
 * format.
 */
#include "zone/u_OvindraParams.h"

#include "base/u_Cp1251.h"
#include "base/u_Errors.h"

#include <QtEndian>
#include <cstring>

namespace {

// Byte offsets of the stored record.
enum : int {
    // Offsets count from the start of the record and include its gaps: Tmodel takes 4 bytes at 8,
    // so 12 to 15 are padding, and 139 to 143 pad the three single-byte fields up to ofsMf.
    ofsStep = 0,
    ofsTmodel = 8,
    ofsQn = 16,
    ofsVlin = 24,
    ofsPSIud_orig = 32,
    ofsD = 40,
    ofsLo2 = 48,
    ofsLi = 56,
    ofsT0 = 80,
    ofsNu = 88,
    ofsRo0 = 96,
    ofsRoJid = 104,
    ofsDist2Evak = 112,
    ofsDefaultRoomHr = 120,
    ofsFpMax = 128,
    ofsGorNagruzka = 136,
    ofsSredneobyem = 137,
    ofsProizvodKol = 138,
    ofsMf = 144,
    ofsMu = 152,
    ofsText = 160,
    ofsDefaultRoomHeight = 416,
    ofsDefaultRoomStartLux = 424,
    ofsDefaultRoomGd = 432,
    ofsDefaultDoorHeight = 440,
    ofsDefaultDoorWidth = 448,
    ofsDefaultWindowBottom = 456,
    ofsDefaultTv = 464,
    ofsDefaulttz = 472,
    ofsTd = 480,
    ofsT_pred = 488,
    ofsRoO2_pred = 496,
    ofsRoi_pred = 504,
    ofsQ_pred = 528,
    ofsL_pred = 536,
};
// These tie two joints of the table to the declared sizes: 160 + 256 = 416 and 536 + 8 = 544. The
// other offsets are not checked at compile time.
static_assert(ofsText + TModelParams::ShortStringBytes == ofsDefaultRoomHeight);
static_assert(ofsL_pred + 8 == TModelParams::ByteSize);

// The bits are copied into an integer because the byte order conversion has to work on the
// pattern, not on the numeric value. The caller guarantees 8 bytes of room at ofs.
void putDouble(char *buf, int ofs, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian<uint64_t>(bits, buf + ofs);
}

double getDouble(const char *buf, int ofs)
{
    const uint64_t bits = qFromLittleEndian<uint64_t>(buf + ofs);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

} // namespace

QByteArray TModelParams::ToBytes() const
{
    // Zero filling gives the padding and the unused tail of the text a fixed content; without it
    // equal parameters could produce different records and operator== would fail.
    QByteArray out(ByteSize, '\0');
    char *b = out.data();
    putDouble(b, ofsStep, step);
    qToLittleEndian<int32_t>(Tmodel, b + ofsTmodel);
    putDouble(b, ofsQn, Qn);
    putDouble(b, ofsVlin, Vlin);
    putDouble(b, ofsPSIud_orig, PSIud_orig);
    putDouble(b, ofsD, D);
    putDouble(b, ofsLo2, Lo2);
    // Three consecutive doubles at 56, 64 and 72, which end exactly at ofsT0 = 80.
    for (int k = 0; k < 3; ++k)
        putDouble(b, ofsLi + 8 * k, Li[k]);
    putDouble(b, ofsT0, T0);
    putDouble(b, ofsNu, Nu);
    putDouble(b, ofsRo0, Ro0);
    putDouble(b, ofsRoJid, RoJid);
    putDouble(b, ofsDist2Evak, Dist2Evak);
    putDouble(b, ofsDefaultRoomHr, DefaultRoomHr);
    putDouble(b, ofsFpMax, FpMax);
    b[ofsGorNagruzka] = char(uint8_t(GorNagruzka));
    b[ofsSredneobyem] = sredneobyem_ofp ? 1 : 0;
    b[ofsProizvodKol] = char(uint8_t(ProizvodKol));
    putDouble(b, ofsMf, mf);
    putDouble(b, ofsMu, Mu);

    QByteArray text = StrToCp1251(GorNagruzkaText);
    // One byte of the 256 is the length, so a text of 300 characters keeps its first 255. Code
    // page 1251 uses one byte per character, so the cut cannot split one, and the length fits the
    // uint8_t below.
    if (text.size() > ShortStringBytes - 1)
        text.truncate(ShortStringBytes - 1);
    b[ofsText] = char(uint8_t(text.size()));
    std::memcpy(b + ofsText + 1, text.constData(), size_t(text.size()));

    putDouble(b, ofsDefaultRoomHeight, DefaultRoomHeight);
    putDouble(b, ofsDefaultRoomStartLux, DefaultRoomStartLux);
    putDouble(b, ofsDefaultRoomGd, DefaultRoomGd);
    putDouble(b, ofsDefaultDoorHeight, DefaultDoorHeight);
    putDouble(b, ofsDefaultDoorWidth, DefaultDoorWidth);
    putDouble(b, ofsDefaultWindowBottom, DefaultWindowBottom);
    putDouble(b, ofsDefaultTv, DefaultTv);
    putDouble(b, ofsDefaulttz, Defaulttz);
    putDouble(b, ofsTd, Td);
    putDouble(b, ofsT_pred, T_pred);
    putDouble(b, ofsRoO2_pred, RoO2_pred);
    for (int k = 0; k < 3; ++k)
        putDouble(b, ofsRoi_pred + 8 * k, Roi_pred[k]);
    putDouble(b, ofsQ_pred, q_pred);
    putDouble(b, ofsL_pred, L_pred);
    return out;
}

TModelParams TModelParams::FromBytes(QByteArrayView bytes)
{
    // This must precede the reads: they use fixed offsets and check no bounds themselves.
    if (bytes.size() != ByteSize)
        throw EQvError(QStringLiteral("Неверный размер параметров модели: %1 байт вместо %2")
                           .arg(bytes.size())
                           .arg(ByteSize));
    const char *b = bytes.data();
    TModelParams p;
    p.step = getDouble(b, ofsStep);
    p.Tmodel = qFromLittleEndian<int32_t>(b + ofsTmodel);
    p.Qn = getDouble(b, ofsQn);
    p.Vlin = getDouble(b, ofsVlin);
    p.PSIud_orig = getDouble(b, ofsPSIud_orig);
    p.D = getDouble(b, ofsD);
    p.Lo2 = getDouble(b, ofsLo2);
    for (int k = 0; k < 3; ++k)
        p.Li[k] = getDouble(b, ofsLi + 8 * k);
    p.T0 = getDouble(b, ofsT0);
    p.Nu = getDouble(b, ofsNu);
    p.Ro0 = getDouble(b, ofsRo0);
    p.RoJid = getDouble(b, ofsRoJid);
    p.Dist2Evak = getDouble(b, ofsDist2Evak);
    p.DefaultRoomHr = getDouble(b, ofsDefaultRoomHr);
    p.FpMax = getDouble(b, ofsFpMax);
    // The enumeration has uint8_t as its underlying type, so a byte without a named constant, such
    // as 7, is still a defined value and ToBytes writes it back unchanged.
    p.GorNagruzka = TGorNagruzka(uint8_t(b[ofsGorNagruzka]));
    // Any nonzero byte reads as true and is written back as 1.
    p.sredneobyem_ofp = b[ofsSredneobyem] != 0;
    p.ProizvodKol = TproizvodKol(uint8_t(b[ofsProizvodKol]));
    p.mf = getDouble(b, ofsMf);
    p.Mu = getDouble(b, ofsMu);

    const int len = uint8_t(b[ofsText]); // at most 255 by its type: never reads past the field
    p.GorNagruzkaText = Cp1251ToStr(b + ofsText + 1, len);

    p.DefaultRoomHeight = getDouble(b, ofsDefaultRoomHeight);
    p.DefaultRoomStartLux = getDouble(b, ofsDefaultRoomStartLux);
    p.DefaultRoomGd = getDouble(b, ofsDefaultRoomGd);
    p.DefaultDoorHeight = getDouble(b, ofsDefaultDoorHeight);
    p.DefaultDoorWidth = getDouble(b, ofsDefaultDoorWidth);
    p.DefaultWindowBottom = getDouble(b, ofsDefaultWindowBottom);
    p.DefaultTv = getDouble(b, ofsDefaultTv);
    p.Defaulttz = getDouble(b, ofsDefaulttz);
    p.Td = getDouble(b, ofsTd);
    p.T_pred = getDouble(b, ofsT_pred);
    p.RoO2_pred = getDouble(b, ofsRoO2_pred);
    for (int k = 0; k < 3; ++k)
        p.Roi_pred[k] = getDouble(b, ofsRoi_pred + 8 * k);
    p.q_pred = getDouble(b, ofsQ_pred);
    p.L_pred = getDouble(b, ofsL_pred);
    return p;
}

// The text is compared separately because the record holds at most 255 characters, so texts that
// differ only beyond that give the same bytes. Doubles compare by bits: 0.0 and -0.0 differ, while
// a NaN equals an identical NaN.
bool TModelParams::operator==(const TModelParams &o) const
{
    // Compared through the stored form: the record is a value of its 544 bytes.
    return GorNagruzkaText == o.GorNagruzkaText && ToBytes() == o.ToBytes();
}
