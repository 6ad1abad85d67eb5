// The stored 544-byte form of the run parameters: every field at its offset, nothing else
// touched, the text in code page 1251, and a reader that refuses a record of another size.
#include "zone/u_OvindraParams.h"

#include "base/u_Errors.h"

#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One row of the layout table: set changes a single field of a record, and expected holds the
// exact bytes that change must produce from offset on. A new stored field needs a row here, or
// neither the offset test nor the round trip covers it.
struct FieldCase {
    const char *name;
    int offset;
    std::function<void(TModelParams &)> set;
    QByteArray expected; // the bytes of the field
};

// The bit pattern goes through an integer so that the bytes come out low byte first whatever the
// byte order of the host.
QByteArray le(double v)
{
    QByteArray b(8, '\0');
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian(bits, b.data());
    return b;
}

// Negative values keep their two's complement form: -123456 is 0xFFFE1DC0 and gives C0 1D FE FF.
QByteArray le32(int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

std::vector<FieldCase> Fields()
{
    std::vector<FieldCase> c;
    double v = 1.25;
    auto dbl = [&](const char *name, int ofs, double TModelParams::*f) {
        // Every call takes a new value (step 2.25, Qn 3.25 and so on), so two doubles stored in
        // each other's place cannot pass unnoticed in the full record.
        v += 1.0;
        // The setter runs after v has moved on, so it captures this copy by value.
        const double x = v;
        c.push_back({name, ofs, [f, x](TModelParams &p) { p.*f = x; }, le(x)});
    };
    dbl("step", 0, &TModelParams::step);
    // Four bytes at 8 to 11; the next double starts at 16, which leaves 12 to 15 as padding.
    c.push_back({"Tmodel", 8, [](TModelParams &p) { p.Tmodel = -123456; }, le32(-123456)});
    dbl("Qn", 16, &TModelParams::Qn);
    dbl("Vlin", 24, &TModelParams::Vlin);
    dbl("PSIud_orig", 32, &TModelParams::PSIud_orig);
    dbl("D", 40, &TModelParams::D);
    dbl("Lo2", 48, &TModelParams::Lo2);
    for (int k = 0; k < 3; ++k)
        c.push_back({"Li", 56 + 8 * k, [k](TModelParams &p) { p.Li[k] = 0.5 + k; }, le(0.5 + k)});
    dbl("T0", 80, &TModelParams::T0);
    dbl("Nu", 88, &TModelParams::Nu);
    dbl("Ro0", 96, &TModelParams::Ro0);
    dbl("RoJid", 104, &TModelParams::RoJid);
    dbl("Dist2Evak", 112, &TModelParams::Dist2Evak);
    dbl("DefaultRoomHr", 120, &TModelParams::DefaultRoomHr);
    dbl("FpMax", 128, &TModelParams::FpMax);
    c.push_back(
        {"GorNagruzka", 136, [](TModelParams &p) { p.GorNagruzka = gnHardLinear; }, QByteArray(1, 2)});
    c.push_back(
        {"sredneobyem_ofp", 137, [](TModelParams &p) { p.sredneobyem_ofp = true; }, QByteArray(1, 1)});
    c.push_back({"ProizvodKol", 138, [](TModelParams &p) { p.ProizvodKol = NFPA92B; }, QByteArray(1, 2)});
    dbl("mf", 144, &TModelParams::mf);
    dbl("Mu", 152, &TModelParams::Mu);
    // A length byte comes first, then the characters. The literal is split because "\x02Ab" would
    // be read as one long hex escape. The slot takes 1 + 255 bytes, 160 to 415.
    c.push_back({"GorNagruzkaText", 160, [](TModelParams &p) { p.GorNagruzkaText = QStringLiteral("Ab"); },
                 QByteArray("\x02"
                            "Ab",
                            3)});
    dbl("DefaultRoomHeight", 416, &TModelParams::DefaultRoomHeight);
    dbl("DefaultRoomStartLux", 424, &TModelParams::DefaultRoomStartLux);
    dbl("DefaultRoomGd", 432, &TModelParams::DefaultRoomGd);
    dbl("DefaultDoorHeight", 440, &TModelParams::DefaultDoorHeight);
    dbl("DefaultDoorWidth", 448, &TModelParams::DefaultDoorWidth);
    dbl("DefaultWindowBottom", 456, &TModelParams::DefaultWindowBottom);
    dbl("DefaultTv", 464, &TModelParams::DefaultTv);
    dbl("Defaulttz", 472, &TModelParams::Defaulttz);
    dbl("Td", 480, &TModelParams::Td);
    dbl("T_pred", 488, &TModelParams::T_pred);
    dbl("RoO2_pred", 496, &TModelParams::RoO2_pred);
    for (int k = 0; k < 3; ++k)
        c.push_back(
            {"Roi_pred", 504 + 8 * k, [k](TModelParams &p) { p.Roi_pred[k] = 7.5 + k; }, le(7.5 + k)});
    dbl("q_pred", 528, &TModelParams::q_pred);
    dbl("L_pred", 536, &TModelParams::L_pred);
    return c;
}

} // namespace

TEST(TModelParams, EveryFieldLandsAtItsOffsetAndNowhereElse)
{
    for (const FieldCase &f : Fields()) {
        // Li and Roi_pred each have three rows under one name, so the offset tells which element
        // failed.
        SCOPED_TRACE(std::string(f.name) + " @" + std::to_string(f.offset));
        TModelParams p;
        f.set(p);
        const QByteArray bytes = p.ToBytes();
        ASSERT_EQ(bytes.size(), 544);
        // Every byte outside the field is expected to be zero, which relies on a
        // default-constructed record being written as all zeros.
        QByteArray expected(544, '\0');
        expected.replace(f.offset, f.expected.size(), f.expected);
        EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString());
        // and back
        const TModelParams back = TModelParams::FromBytes(bytes);
        EXPECT_TRUE(back == p);
        EXPECT_EQ(back.ToBytes(), bytes);
    }
}

TEST(TModelParams, FullRecordSurvivesTheRoundTripAndPaddingStaysZero)
{
    TModelParams p;
    // All setters act on the same record, so a field that overwrites its neighbour shows up here
    // even if it passes alone.
    for (const FieldCase &f : Fields())
        f.set(p);
    p.GorNagruzkaText = QStringLiteral("Мебель + бытовые изделия");
    const QByteArray bytes = p.ToBytes();
    // The gaps after Tmodel and after the three one-byte fields at 136 to 138.
    for (int ofs : {12, 13, 14, 15, 139, 140, 141, 142, 143})
        EXPECT_EQ(bytes[ofs], '\0') << ofs;
    const TModelParams back = TModelParams::FromBytes(bytes);
    EXPECT_EQ(back.GorNagruzkaText, p.GorNagruzkaText);
    EXPECT_EQ(back.Tmodel, -123456);
    EXPECT_EQ(back.GorNagruzka, gnHardLinear);
    EXPECT_TRUE(back.sredneobyem_ofp);
    EXPECT_EQ(back.ProizvodKol, NFPA92B);
    EXPECT_TRUE(back == p);
}

TEST(TModelParams, TextIsCodePage1251AndCutAt255Characters)
{
    TModelParams p;
    p.GorNagruzkaText = QStringLiteral("Жд");
    QByteArray b = p.ToBytes();
    EXPECT_EQ(uint8_t(b[160]), 2);
    EXPECT_EQ(uint8_t(b[161]), 0xC6); // Ж
    EXPECT_EQ(uint8_t(b[162]), 0xE4); // д

    // With 300 characters the length byte reads 255 and the last stored character falls on byte
    // 415, its code being 0xFF. DefaultRoomHeight is still zero in this record, so one character
    // too many would show at 416.
    p.GorNagruzkaText = QString(300, QChar(u'я'));
    b = p.ToBytes();
    EXPECT_EQ(uint8_t(b[160]), 255);
    EXPECT_EQ(uint8_t(b[160 + 255]), 0xFF);
    EXPECT_EQ(b[416], '\0'); // the next field is untouched
    EXPECT_EQ(TModelParams::FromBytes(b).GorNagruzkaText, QString(255, QChar(u'я')));
}

TEST(TModelParams, ReaderTakesNoMoreThanTheLengthByteSays)
{
    QByteArray b(544, '\0');
    b[160] = 3;
    b[161] = 'a';
    b[162] = 'b';
    b[163] = 'c';
    b[164] = 'd'; // garbage after the text
    EXPECT_EQ(TModelParams::FromBytes(b).GorNagruzkaText, QStringLiteral("abc"));
}

TEST(TModelParams, RecordOfAnotherSizeIsRefused)
{
    // Empty, one byte short and one byte long: the size must match exactly, and a longer record is
    // not cut to fit.
    for (int size : {0, 543, 545}) {
        try {
            TModelParams::FromBytes(QByteArray(size, '\0'));
            // Reached only when nothing was thrown; the failure is not fatal, so the remaining
            // sizes are still tried.
            ADD_FAILURE() << size;
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("544"))) << e.message().toStdString();
        }
    }
}
