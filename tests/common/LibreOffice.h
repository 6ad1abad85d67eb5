#pragma once
// Running LibreOffice from the tests: the program's own lookup and profile, with one profile shared
// by the conversions of one test program.
#include "report/u_LibreOffice.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The argument for the LibreOffice user profile every conversion of this test program shares, made
// on first use and removed when the program ends. Reusing it spares LibreOffice the profile set-up
// at each start. Conversions within one program run one after another, so no two LibreOffice share
// it at once.
inline QString LibreOfficeProfileArgument()
{
    static QTemporaryDir dir;
    static const bool seeded = SeedLibreOfficeProfile(dir.path());
    EXPECT_TRUE(seeded) << "no LibreOffice profile in " << dir.path().toStdString();
    return LibreOfficeProfileArgument(dir.path());
}
