// The public-building risk explanation held fixed: every variant of the text (counted classes,
// the three evacuation cases with and without their reasoning, the fire-room paragraph, both
// frequency sources, the caption forms, the closing caveat) compared byte for byte with the text
// an earlier build wrote. A paragraph lost, doubled or moved while the text is rearranged shows
// here.
#include "base/FloatUtils.h"
#include "risk/uZdanie.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct TZdanieTextCase {
    const char *Title;
    TBuildingClass Class;
    double Tbl, Tsk;
    bool Ochag;
    int FrequencySource; // RadioGroup1
    bool Caption, ScenarioName;
    const char *Caveat;
};

// The times put each case where it belongs: t_р = 2, t_нэ = 1, so 0.8·t_бл against 2 and 3.
const TZdanieTextCase kZdanieTextCases[] = {
    {"counted class with caveat", bcF1_1, 3, 1, false, 0, true, true, "Нет времени пребывания {людей}"},
    {"counted class, no caption", bcF1_3, 3, 1, true, 1, false, false, ""},
    {"band, reasoning", bcF2, 3, 1, false, 0, true, true, ""},
    {"band, no reasoning", bcF2, 3, 1, false, 1, false, false, ""},
    {"after the evacuation, fire room", bcF3, 5, 1, true, 1, true, true, ""},
    {"exactly at the end", bcF2, 3.75, 1, false, 0, true, false, ""},
    {"crowd beyond six minutes", bcF2, 3, 6.5, true, 0, true, true, "Без путей"},
    {"blocked before the evacuation", bcF4, 2, 1, false, 1, true, true, ""},
    {"blocked, no reasoning", bcF2, 2, 1, false, 0, false, false, ""},
};

QString ZdanieText(const TZdanieTextCase &ACase)
{
    TZdanie z;
    z.FClass = ACase.Class;
    z.FNomScen = 3;
    z.SetNameScen(QStringLiteral("Пожар в \"зале\" {2}"));
    z.FQp = 0.04;
    z.FTf = 12;
    z.FTr = 2;
    z.FTne = 1;
    z.FTbl = ACase.Tbl;
    z.FTsk = ACase.Tsk;
    z.FRap = 0.9;
    z.FRobn = 0.8;
    z.FRsoue = 0.7;
    z.FRpdz = 0.6;
    z.FNe = 40;
    z.FNneev = 3;
    z.IsOchag = ACase.Ochag;
    z.FFireRoomAr = 36.5;
    z.RadioGroup1 = ACase.FrequencySource;
    z.dislocation = true;
    z.putievac = true;
    z.SetRiskCaveat(QString::fromUtf8(ACase.Caveat));
    z.SendPar(ACase.Caption, ACase.ScenarioName);
    return z.RtfReport();
}

} // namespace

TEST(TZdanieTextStoredForm, EveryVariantIsTheStoredText)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    QByteArray actual;
    for (const TZdanieTextCase &c : kZdanieTextCases)
        actual += QByteArray("==== ") + c.Title + "\n" + ZdanieText(c).toUtf8() + "\n";
    QFile file(QStringLiteral(QV_TEST_DATA_DIR "/zdanie_text.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> expected = file.readAll().split('\n');
    const QList<QByteArray> got = actual.split('\n');
    ASSERT_EQ(expected.size(), got.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(expected.at(i).toStdString(), got.at(i).toStdString()) << "line " << i + 1;
}
