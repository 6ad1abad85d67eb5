// Settings files with a NUL inside a font value. Reading such a file used to hang start-up with
// the memory growing without limit; the values now end at the NUL.
#include "base/u_GlobalState.h"
#include "base/u_YV_DrawingSets.h"
#include "common/TestHelpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

template <qsizetype N> QByteArray Bytes(const char (&AText)[N])
{
    return QByteArray(AText, N - 1); // keeps the NULs inside
}

} // namespace

TEST(SettingsWithNul, ProgramSettingsReadTheFontsUpToTheNul)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("quorvantile.ini"));
    WriteTestFile(name, Bytes("[VIEW]\r\nMarkRoomFont=A\0\r\n"
                              "MarkCalcPointFont=\"Times New Roman\0\",12,1\r\n"
                              "RoomColor=5\r\n"));
    const TGlobalState state(name);
    EXPECT_EQ(state.RoomParams().MarkFont.Name, QStringLiteral("A"));
    EXPECT_EQ(state.RoomParams().MarkFont.Size, 10);
    EXPECT_EQ(state.CalcPointParams().MarkFont.Name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(state.CalcPointParams().MarkFont.Size, 10);
    // The lines after the damaged ones are still read.
    EXPECT_EQ(state.RoomParams().RoomColor, 5);
}

TEST(SettingsWithNul, DrawingSettingsReadTheFontsUpToTheNul)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("yv.ini"));
    WriteTestFile(name, Bytes("[AREA]\r\nFont=Courier,\0,1\r\n[NODE]\r\nFont=\0\0\0\r\n"));
    TYV_DrawingSets sets;
    sets.LoadFromFile(name);
    EXPECT_EQ(sets.MarkAreaFont.Name, QStringLiteral("Courier"));
    EXPECT_EQ(sets.MarkAreaFont.Size, 10);
    EXPECT_EQ(sets.MarkNodeFont.Name, QStringLiteral("Arial"));
}
