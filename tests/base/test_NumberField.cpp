// What a number field takes and how it names itself in a message.
#include "base/ui/DlgUtils.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "common/RecordingPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Either decimal separator and blanks around the number are taken, but not two separators in one
// text. 10000,001 lies just past the upper end, and 1e308 is a valid double that is far out of
// range.
TEST(TNumberField, ReadsOnlyANumberWithinItsRange)
{
    const struct {
        const char *Text;
        bool Read;
        double Value;
    } cases[] = {
        {"3,5", true, 3.5},  {"3.5", true, 3.5}, {" 10000 ", true, 10000}, {"0", true, 0},
        {"", false, 0},      {"  ", false, 0},   {"-2", false, 0},         {"10000,001", false, 0},
        {"1e308", false, 0}, {"abc", false, 0},  {"1,2.3", false, 0},      {"nan", false, 0},
    };
    for (const auto &c : cases) {
        // A refused text must leave the caller's variable alone. -7 lies outside the range 0 to
        // 10000, so it cannot be mistaken for a value that was read.
        double v = -7;
        EXPECT_EQ(ReadNumberField(QString::fromUtf8(c.Text), 0, 10000, v), c.Read) << c.Text;
        EXPECT_EQ(v, c.Read ? c.Value : -7) << c.Text;
    }
    // A range below zero keeps the minus.
    double v = 0;
    EXPECT_TRUE(ReadNumberField(QStringLiteral("-40,5"), -100, 100, v));
    EXPECT_EQ(v, -40.5);
}

TEST(TNumberField, MessagesNameTheFieldAndItsRangeInRussianFormat)
{
    EXPECT_EQ(NumberRangeMessage(QStringLiteral("Высота, м"), 0, 10000),
              QStringLiteral("Высота, м: введите число от 0 до 10000."));
    // With no name the message drops the prefix and starts with a capital letter. Fractions are
    // shown with a comma, so 0.5 appears as 0,5.
    EXPECT_EQ(NumberRangeMessage(QString(), 0.5, 99.25), QStringLiteral("Введите число от 0,5 до 99,25."));
    EXPECT_EQ(NumberAboveMessage(QStringLiteral("Высота рабочей зоны, м"), 0, 1000),
              QStringLiteral("Высота рабочей зоны, м: введите число больше 0 и не больше 1000."));
    EXPECT_EQ(NumberNeededMessage(QStringLiteral("Время моделирования, c")),
              QStringLiteral("Время моделирования, c: введите число."));
}

// Covers the sources of a name: a label's buddy link, the label of a form row, and the accessible
// name. The & that marks a shortcut and the closing colon are cut off in the result.
TEST(TNumberField, AFieldIsNamedByItsLabelWithoutMarkAndColon)
{
    QWidget window;
    auto *grid = new QGridLayout(&window);
    auto *byBuddy = new QLineEdit(&window);
    auto *label = new QLabel(QStringLiteral("&Высота, м:"), &window);
    label->setBuddy(byBuddy);
    grid->addWidget(label, 0, 0);
    grid->addWidget(byBuddy, 0, 1);

    auto *formBox = new QWidget(&window);
    auto *form = new QFormLayout(formBox);
    auto *inForm = new QLineEdit(formBox);
    form->addRow(QStringLiteral("Время моделирования, c:"), inForm);
    // A field inside a row widget of the form (an edit with a button beside it).
    auto *row = new QWidget(formBox);
    auto *rowLay = new QHBoxLayout(row);
    // The form knows only the row widget, not this edit inside it, so the name has to be found
    // through the edit's parent.
    auto *inRow = new QLineEdit(row);
    rowLay->addWidget(inRow);
    form->addRow(QStringLiteral("Температура наруж. воздуха, C"), row);
    grid->addWidget(formBox, 1, 0, 1, 2);

    auto *named = new QLineEdit(&window);
    named->setAccessibleName(QStringLiteral("Площадь, м2:"));
    grid->addWidget(named, 2, 1);
    auto *nameless = new QLineEdit(&window);
    grid->addWidget(nameless, 3, 1);

    EXPECT_EQ(NumberFieldName(byBuddy), QStringLiteral("Высота, м"));
    EXPECT_EQ(NumberFieldName(inForm), QStringLiteral("Время моделирования, c"));
    EXPECT_EQ(NumberFieldName(inRow), QStringLiteral("Температура наруж. воздуха, C"));
    EXPECT_EQ(NumberFieldName(named), QStringLiteral("Площадь, м2"));
    // A field without a label or an accessible name gives an empty name, as a null pointer does,
    // and the messages then use their form without a prefix.
    EXPECT_EQ(NumberFieldName(nameless), QString());
    EXPECT_EQ(NumberFieldName(nullptr), QString());
}

TEST(TDialogTitleFit, ADialogShowsAtLeastAsWideAsItsTitleNeeds)
{
    // The fit is installed on the application object and outlives this test. The flag keeps a
    // repeated run in the same process from installing it twice.
    static bool installed = false;
    if (!installed)
        InstallDialogTitleFit(*qApp);
    installed = true;
    const QString title = QStringLiteral("Определение ширины участков эвакуационного пути");
    const struct {
        const char *What;
        bool Fixed;
        Qt::WindowFlags Flags;
        bool Widened;
    } cases[] = {
        {"resizable", false, Qt::Dialog, true},
        {"fixed size", true, Qt::Dialog, true},
        {"frameless popup keeps its size", false, Qt::Dialog | Qt::FramelessWindowHint, false},
    };
    for (const auto &c : cases) {
        QDialog dialog(nullptr, c.Flags);
        dialog.setWindowTitle(title);
        // A fixed size sets the minimum and the maximum to the same 120 by 80, so widening such a
        // dialog means raising its limits too; a plain resize would be held at 120.
        if (c.Fixed)
            dialog.setFixedSize(120, 80);
        else
            dialog.resize(120, 80);
        dialog.show();
        // Lets the events queued by showing the dialog run before its size is read.
        QApplication::processEvents();
        if (c.Widened)
            EXPECT_GE(dialog.width(), TitleFitWidth(title)) << c.What;
        else
            EXPECT_EQ(dialog.width(), 120) << c.What;
        // Only the width may follow the title; the height stays at 80 in all three cases.
        EXPECT_EQ(dialog.height(), 80) << c.What;
        dialog.hide();
    }
    // A dialog wider than its title keeps its width.
    QDialog wide;
    wide.setWindowTitle(QStringLiteral("ОК"));
    // 900 is far more than this two-letter title needs, so the fit may raise a width but must not
    // shrink it.
    wide.resize(900, 80);
    wide.show();
    QApplication::processEvents();
    EXPECT_EQ(wide.width(), 900);
}

namespace {

// The texts of the messages the prompts show while it lives.
struct TShownMessages {
    // The handler captures this, so the object has to stay where it was built: a copy or a moved
    // object would still write into the first one's Texts.
    TShownMessages()
    {
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) { Texts << APrompt.Text; };
    }
    TRecordingPrompts Prompts;
    QStringList Texts;
};

} // namespace

// The number spin boxes keep what is typed: a minus, blank text, a number out of range. Enter
// names the field and its range and leaves the value; the form's check on OK does the same.
TEST(TNumberSpinBoxes, TypedTextIsKeptAndRefusedWithTheFieldAndItsRange)
{
    TShownMessages messages;
    QStringList &shown = messages.Texts;
    QDialog form;
    auto *layout = new QFormLayout(&form);
    auto *whole = new TWholeSpinBox(&form);
    whole->setRange(1, 100);
    whole->setValue(7);
    layout->addRow(QStringLiteral("Занимает этажей:"), whole);
    auto *real = new TNumberSpinBox(&form);
    real->setRange(0, 1000);
    real->setDecimals(2);
    real->setValue(2.5);
    layout->addRow(QStringLiteral("Площадь, м2:"), real);
    auto *other = new QLineEdit(&form);
    layout->addRow(QStringLiteral("Имя:"), other);
    form.show();
    // Focus changes take effect only in an active window, and the cases below depend on boxes
    // gaining and losing focus.
    QApplication::setActiveWindow(&form);

    const struct {
        const char *Typed;
        bool Whole;
        const char *Shown;   // what the box shows after Enter and after it is left
        const char *Message; // empty: taken
    } cases[] = {
        {"-2", true, "-2", "Занимает этажей: введите целое число от 1 до 100."},
        {"", true, "", "Занимает этажей: введите целое число от 1 до 100."},
        {"101", true, "101", "Занимает этажей: введите целое число от 1 до 100."},
        {"12", true, "12", ""},
        {"-0,5", false, "-0,5", "Площадь, м2: введите число от 0 до 1000."},
        {"1000,5", false, "1000,5", "Площадь, м2: введите число от 0 до 1000."},
        {"3.25", false, "3,25", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        // The check at the end of a case covers the whole form, so both boxes start from valid
        // values; otherwise a text left over from an earlier case could be reported as well.
        whole->setValue(7);
        real->setValue(2.5);
        QAbstractSpinBox *box = c.Whole ? static_cast<QAbstractSpinBox *>(whole) : real;
        box->setFocus();
        box->selectAll();
        // The text is replaced with key presses because setValue would bypass the box's handling
        // of typed input, which is what is tested here.
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromUtf8(c.Typed));
        // Emptied just before Enter, so that the list holds only what Enter itself brings up.
        shown.clear();
        QTest::keyClick(box, Qt::Key_Return);
        const bool refused = *c.Message != 0;
        EXPECT_EQ(shown, refused ? QStringList{QString::fromUtf8(c.Message)} : QStringList());
        // Leaving the box keeps the text: it is never turned into another number.
        other->setFocus();
        // A refused text stays exactly as typed, while a taken one may be shown in the box's own
        // format: 3.25 comes back as 3,25.
        EXPECT_EQ(box->text(), QString::fromUtf8(c.Shown));
        // The table has one taken text for each box, 12 and 3.25, and those values are written out
        // here. Another taken row would need its own expected value.
        if (!refused && c.Whole)
            EXPECT_EQ(whole->value(), 12);
        else if (!refused)
            EXPECT_DOUBLE_EQ(real->value(), 3.25);
        // OK of the form names the same field once more.
        shown.clear();
        // The check repeats the message already given on Enter, so a refused text cannot slip
        // through OK after the user has left the box.
        EXPECT_EQ(CheckNumberSpinBoxes(&form), !refused);
        EXPECT_EQ(shown, refused ? QStringList{QString::fromUtf8(c.Message)} : QStringList());
    }
}

TEST(TNumberFieldTake, AFieldOfAFormIsReadOrRefusedByName)
{
    TShownMessages messages;
    QStringList &shown = messages.Texts;
    QWidget form;
    auto *layout = new QFormLayout(&form);
    auto *edit = new QLineEdit(&form);
    layout->addRow(QStringLiteral("Длина, м:"), edit);
    // The same 0 is taken with the lower bound included and refused with it excluded, and the
    // message changes to say "greater than 0". 1e5 is read as 100000, which is past 1000.
    const struct {
        const char *Text;
        TLowerBound Lower;
        bool Taken;
        const char *Message;
    } cases[] = {
        {"5,5", TLowerBound::Included, true, ""},
        {"0", TLowerBound::Included, true, ""},
        {"0", TLowerBound::Excluded, false, "Длина, м: введите число больше 0 и не больше 1000."},
        {"", TLowerBound::Included, false, "Длина, м: введите число от 0 до 1000."},
        {"-2", TLowerBound::Included, false, "Длина, м: введите число от 0 до 1000."},
        {"1e5", TLowerBound::Included, false, "Длина, м: введите число от 0 до 1000."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        edit->setText(QString::fromUtf8(c.Text));
        shown.clear();
        double v = -7;
        EXPECT_EQ(TakeNumberField(edit, 0, 1000, v, c.Lower), c.Taken);
        EXPECT_EQ(shown, c.Taken ? QStringList() : QStringList{QString::fromUtf8(c.Message)});
        if (!c.Taken)
            EXPECT_EQ(v, -7);
    }
    // A field that may stay blank; a range without an upper bound.
    edit->clear();
    // Starts at a value that is neither the fallback nor in range, so that 3 can only come from
    // the call: a blank field yields the fallback passed in.
    int blank = -7;
    EXPECT_TRUE(TakeOptionalWholeNumberField(edit, 0, 10, 3, blank));
    EXPECT_EQ(blank, 3);
    double v = -7;
    edit->setText(QStringLiteral("-1"));
    shown.clear();
    // The largest double stands for a missing upper bound, so the message names only the lower end
    // instead of printing a huge number.
    EXPECT_FALSE(TakeNumberField(edit, 0, std::numeric_limits<double>::max(), v));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Длина, м: введите число не меньше 0.")});
    int n = 0;
    edit->setText(QStringLiteral("2,5"));
    shown.clear();
    // 2,5 lies between 0 and 9 and is refused only for its fraction; the message therefore asks
    // for a whole number.
    EXPECT_FALSE(TakeWholeNumberField(edit, 0, 9, n));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Длина, м: введите целое число от 0 до 9.")});
}
