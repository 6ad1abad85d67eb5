// The number spin boxes take both ends of their range as typed: the exact maximum and minimum are
// values like any other, and only what lies beyond them is refused.
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "common/RecordingPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

TEST(TNumberSpinBoxBounds, TheExactEndsOfTheRangeAreTaken)
{
    QStringList shown;
    TRecordingPrompts prompts;
    prompts.Seen = [&shown](const TRecordingPrompts::TPrompt &APrompt) { shown << APrompt.Text; };
    QDialog form;
    auto *layout = new QFormLayout(&form);
    auto *whole = new TWholeSpinBox(&form);
    whole->setRange(0, 99999);
    layout->addRow(QStringLiteral("Количество людей:"), whole);
    auto *real = new TNumberSpinBox(&form);
    // The decimals have to be set before the range. QDoubleSpinBox rounds its bounds to the
    // current decimals, two by default, which would turn 0.001 into 0 and 0.999 into 1.
    real->setDecimals(3);
    real->setRange(0.001, 0.999);
    layout->addRow(QStringLiteral("Вероятность:"), real);
    auto *big = new TNumberSpinBox(&form);
    big->setDecimals(2);
    // 1e16 is above 2 to the power of 53, where a double can no longer hold every whole number,
    // yet it is itself exact and must be accepted as typed.
    big->setRange(0, 1e16);
    layout->addRow(QStringLiteral("Площадь:"), big);
    auto *other = new QLineEdit(&form);
    layout->addRow(QStringLiteral("Имя:"), other);
    form.show();
    QApplication::setActiveWindow(&form);

    // 0,9991 and 0,0009 have one decimal more than the box keeps. Rounded to three they would land
    // on the bounds 0.999 and 0.001 and pass, so the text must be judged before any rounding.
    const struct {
        QAbstractSpinBox *Box;
        const char *Typed;
        double Value; // taken; NaN: refused
    } cases[] = {
        {whole, "99999", 99999},
        {whole, "0", 0},
        {whole, "100000", std::nan("")},
        {real, "0,999", 0.999},
        {real, "0.001", 0.001},
        {real, "0,9991", std::nan("")},
        {real, "0,0009", std::nan("")},
        {big, "10000000000000000", 1e16},
        {big, "10000000000000001000", std::nan("")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        // NaN is unequal even to itself, so the mark for a refused text has to be tested with
        // isnan.
        const bool taken = !std::isnan(c.Value);
        // All three boxes are made valid again, since the form check below looks at each of them
        // and not just at the one typed into.
        whole->setValue(7);
        real->setValue(0.5);
        big->setValue(1);
        c.Box->setFocus();
        c.Box->selectAll();
        QTest::keyClick(c.Box, Qt::Key_Delete);
        QTest::keyClicks(c.Box, QString::fromUtf8(c.Typed));
        shown.clear();
        QTest::keyClick(c.Box, Qt::Key_Return);
        EXPECT_EQ(shown.isEmpty(), taken) << shown.join(u'|').toStdString();
        other->setFocus();
        shown.clear();
        EXPECT_EQ(CheckNumberSpinBoxes(&form), taken) << shown.join(u'|').toStdString();
        if (!taken)
            continue;
        // The box pointer tells the type: only whole holds an int, and the other two can be read
        // as QDoubleSpinBox.
        if (c.Box == whole)
            EXPECT_EQ(whole->value(), int(c.Value));
        else
            EXPECT_DOUBLE_EQ(static_cast<QDoubleSpinBox *>(c.Box)->value(), c.Value);
    }
}
