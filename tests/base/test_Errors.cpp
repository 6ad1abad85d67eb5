/*
 * Checks that a failed QV_ASSERT throws an EQvAssertion keeping its bare text apart from the
 * message with file and line, and that QV_CHECK throws on false only.
 */
#include "base/u_Errors.h"

#include <gtest/gtest.h>

TEST(EQvAssertion, CarriesTheFixedTextAndTheSourcePosition)
{
    try {
        QV_ASSERT(1 + 1 == 3, "Ошибка передачи ID");
        FAIL() << "no exception";
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Ошибка передачи ID"));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ошибка передачи ID (test_Errors.cpp, line ")))
            << e.message().toStdString();
        EXPECT_STREQ(e.what(), e.message().toUtf8().constData());
    }
    EXPECT_NO_THROW(QV_CHECK(true));
    EXPECT_THROW(QV_CHECK(false), EQvError);
}
