// The mouse wheel over a form: a list or a spin box the user has not focused keeps its value and
// the form scrolls instead; focused, it steps as before. The rule is the application's, for every
// widget, so no widget of the program handles or blocks the wheel on its own except those listed
// below with their reason.
#include "base/ui/WheelNeedsFocus.h"
#include "common/TestHelpers.h"
#include "common/UserWheel.h"

#include <QComboBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A form taller than its window: a line edit with the focus, then AField, then much more below.
struct TScrolledForm {
    // Owns the whole form: setWidget hands it the body, and the body parents the edit and the
    // field, so destroying the form deletes them all.
    std::unique_ptr<QScrollArea> Area = std::make_unique<QScrollArea>();
    QLineEdit *Edit = nullptr;

    // Takes over AField, which arrives without a parent: the layout gives it to the body, so the
    // caller must not delete it or use it once the form is gone.
    explicit TScrolledForm(QWidget *AField)
    {
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        Edit = new QLineEdit(body);
        layout->addWidget(Edit);
        layout->addWidget(AField);
        // Fixed space far taller than the 300 pixel window, so the scroll bar has a range and a
        // wheel turn that reaches the form can be seen in its value.
        layout->addSpacing(2000);
        Area->setWidget(body);
        // The body follows the window's width but never shrinks below its layout's minimum height,
        // so the spacing still overflows.
        Area->setWidgetResizable(true);
        Area->resize(400, 300);
        Area->show();
        Area->activateWindow();
        // The focus is parked on the edit so that the field under test starts without it.
        Edit->setFocus();
        // Lets the pending show, layout and focus events run before a test reads the field's
        // rectangle or turns the wheel.
        QApplication::processEvents();
    }
    int Scrolled() const { return Area->verticalScrollBar()->value(); }
};

// Make returns a new widget without a parent at each call. Value casts without a check, so it must
// be given only a widget from the Make of its own row.
struct TWheelCase {
    const char *Name;
    std::function<QWidget *()> Make;
    std::function<QString(QWidget *)> Value;
};

const std::vector<TWheelCase> &WheelCases()
{
    static const std::vector<TWheelCase> cases = {
        {"list",
         [] {
             auto *box = new QComboBox;
             box->addItems({"T", "L", "RoO2", "Q", "RoCO", "RoCO2", "RoHCl"});
             // Starts at "Q", the fourth of seven, with three entries on either side: a step in
             // either direction would change the text, which it could not do past an end of the
             // list.
             box->setCurrentIndex(3);
             return box;
         },
         [](QWidget *w) { return static_cast<QComboBox *>(w)->currentText(); }},
        {"editable list",
         [] {
             auto *box = new QComboBox;
             box->setEditable(true);
             box->addItems({"1", "2", "3", "4", "5"});
             box->setCurrentIndex(2);
             return box;
         },
         [](QWidget *w) { return static_cast<QComboBox *>(w)->currentText(); }},
        {"spin box",
         [] {
             auto *spin = new QSpinBox;
             spin->setRange(0, 100);
             // Midway in the range, so that a step is not lost against a limit.
             spin->setValue(50);
             return spin;
         },
         [](QWidget *w) { return static_cast<QSpinBox *>(w)->text(); }},
        {"number spin box",
         [] {
             auto *spin = new QDoubleSpinBox;
             spin->setRange(0, 100);
             spin->setValue(12.5);
             return spin;
         },
         [](QWidget *w) { return static_cast<QDoubleSpinBox *>(w)->text(); }},
        {"time",
         [] {
             auto *time = new QTimeEdit(QTime(8, 0));
             // Both sections are in the text, so a step of the hours or of the minutes shows in
             // Value.
             time->setDisplayFormat(QStringLiteral("HH:mm"));
             return time;
         },
         [](QWidget *w) { return static_cast<QTimeEdit *>(w)->text(); }},
    };
    return cases;
}

} // namespace

TEST(WheelRule, AnUnfocusedListOrSpinBoxKeepsItsValueAndTheFormScrolls)
{
    for (const TWheelCase &c : WheelCases()) {
        SCOPED_TRACE(c.Name);
        QWidget *field = c.Make();
        TScrolledForm form(field);
        const QString before = c.Value(field);
        // Three notches down: the form stands at its top, so only a downward turn can move it.
        ASSERT_TRUE(TurnWheel(field, field->rect().center(), -3));
        EXPECT_EQ(c.Value(field).toStdString(), before.toStdString());
        EXPECT_GT(form.Scrolled(), 0) << "the form did not scroll";
        // Qt gives combo and spin boxes a focus policy that accepts the wheel, so a turn could
        // focus the field and the next one would then change it.
        EXPECT_FALSE(field->hasFocus()) << "the wheel gave the field the focus";
        // The wheel up again: still the same value.
        ASSERT_TRUE(TurnWheel(field, field->rect().center(), 3));
        EXPECT_EQ(c.Value(field).toStdString(), before.toStdString());
    }
}

TEST(WheelRule, AFocusedListOrSpinBoxStepsWithTheWheel)
{
    for (const TWheelCase &c : WheelCases()) {
        SCOPED_TRACE(c.Name);
        QWidget *field = c.Make();
        TScrolledForm form(field);
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Stops here if the focus did not arrive, since the checks below would then be made on an
        // unfocused field.
        ASSERT_TRUE(field->hasFocus());
        const QString before = c.Value(field);
        ASSERT_TRUE(TurnWheel(field, field->rect().center(), 1));
        EXPECT_NE(c.Value(field).toStdString(), before.toStdString());
        EXPECT_EQ(form.Scrolled(), 0) << "the form scrolled under a field that took the wheel";
    }
}

// Asks the rule directly, on widgets that are never shown. The time edit stands for the spin
// boxes, whose base class it shares; a null pointer is answered with false.
TEST(WheelRule, OnlyListsAndSpinBoxesAreHeld)
{
    QComboBox box;
    QTimeEdit time;
    QLineEdit edit;
    QScrollBar bar;
    EXPECT_TRUE(WheelNeedsFocus(&box));
    EXPECT_TRUE(WheelNeedsFocus(&time));
    EXPECT_FALSE(WheelNeedsFocus(&edit));
    EXPECT_FALSE(WheelNeedsFocus(&bar)); // a scroll bar scrolls
    EXPECT_FALSE(WheelNeedsFocus(nullptr));
}

namespace {

// File is compared whole, extension included, so a header and its source need a row each. A listed
// file is skipped entirely, not just for one pattern.
struct TWheelPlace {
    QString File; // relative to src/
    const char *Why;
};

// The widgets that take the wheel themselves, with their reason.
const std::vector<TWheelPlace> &WheelPlaces()
{
    static const std::vector<TWheelPlace> places = {
        {QStringLiteral("base/ui/WheelNeedsFocus.cpp"), "the rule itself"},
        {QStringLiteral("base/u_InputMessages.cpp"),
         "input queued during a long job is dropped, the wheel with the keys and the mouse"},
        {QStringLiteral("project/ui/u_ModelViewer.h"), "the plan zooms with the wheel"},
        {QStringLiteral("project/ui/u_ModelViewer.cpp"), "the plan zooms with the wheel"},
        {QStringLiteral("shell/ui/u_Main_Union.cpp"),
         "the wheel over the plan reaches the plan at once, without a click first"},
    };
    return places;
}

} // namespace

// A widget's own wheel handling or wheel focus is a second way of the rule: each one is named.
TEST(WheelRule, NoWidgetHandlesTheWheelOnItsOwnOutsideTheListedPlaces)
{
    // The word boundaries let longer names pass: WheelNeedsFocus does not match WheelFocus.
    const QRegularExpression pattern(QStringLiteral("\\bwheelEvent\\b|QEvent::Wheel\\b|\\bWheelFocus\\b"));
    const QString root = SourceRootPath() + QStringLiteral("/src");
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        bool listed = false;
        for (const TWheelPlace &p : WheelPlaces())
            listed = listed || p.File == relative;
        if (listed)
            continue;
        QFile file(path);
        // A file that cannot be opened ends the test as failed, so it is not passed over
        // unsearched.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            // Keeps what stands before the first "//"; a line without one is kept whole. The
            // message still quotes the full line, with its number counted from 1.
            const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
            if (pattern.match(code).hasMatch())
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "the wheel is handled outside the listed places (the lists and spin "
                                    "boxes follow WheelNeedsFocus):\n"
                                 << found.join(u'\n').toStdString();
}
