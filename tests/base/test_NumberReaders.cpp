// The three kinds of the program's number fields typed into key by key under both locales: the
// line edit (TNumberEdit), the spin boxes (TNumberSpinBox, TWholeSpinBox) and an editable box given
// a range. Nothing typed is dropped; blank text, a minus, letters, an endless number and a number
// out of range are refused naming the field and its range; either decimal separator is taken.
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "common/LocaleScope.h"
#include "common/RecordingPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TTyped {
    const char *Text;
    double Value; // taken: the value read
    bool Taken;
};

// The cases of a field that takes 0.5 to 100 (whole numbers only with AWhole).
std::vector<TTyped> Cases(bool AWhole)
{
    std::vector<TTyped> cases = {
        {"", 0, false},      {"-1", 0, false},    {"-0,5", 0, false}, {"abc", 0, false},
        {"1a7", 0, false},   {"1e308", 0, false}, {"1e3", 0, false},  {"100,5", 0, false},
        {"1,2.5", 0, false}, {"100", 100, true},  {"1e2", 100, true},
    };
    if (AWhole) {
        cases.push_back({"2,5", 0, false});
        cases.push_back({"2.5", 0, false});
        cases.push_back({"7", 7, true});
    } else {
        cases.push_back({"2,5", 2.5, true});
        cases.push_back({"2.5", 2.5, true});
        cases.push_back({"0,4", 0, false});
    }
    return cases;
}

// A form with one field captioned "Высота, м:" and another field to leave it for.
struct TForm {
    TRecordingPrompts Prompts;
    QStringList Said;
    QWidget Window;
    QFormLayout *Layout = new QFormLayout(&Window);
    QLineEdit *Other = new QLineEdit(&Window);

    TForm()
    {
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) { Said << APrompt.Text; };
    }
    void Add(QWidget *AField)
    {
        Layout->addRow(QStringLiteral("Высота, м:"), AField);
        Layout->addRow(QStringLiteral("Имя:"), Other);
        Window.show();
        QApplication::setActiveWindow(&Window);
    }
    // Selects the field's text, deletes it and types AText as keys; then leaves the field.
    void Type(QWidget *AField, const char *AText)
    {
        AField->setFocus();
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(AField))
            spin->selectAll();
        else if (auto *edit = qobject_cast<QLineEdit *>(AField))
            edit->selectAll();
        else if (auto *combo = qobject_cast<QComboBox *>(AField))
            combo->lineEdit()->selectAll();
        QTest::keyClick(AField, Qt::Key_Delete);
        QTest::keyClicks(AField, QString::fromUtf8(AText));
        Other->setFocus();
    }
};

} // namespace

TEST(NumberReaders, TheLineEditKeepsWhatIsTypedAndRefusesByName)
{
    for (const char *locale : kTestLocales) {
        TLocaleScope scope(locale);
        for (const bool whole : {false, true}) {
            TForm f;
            auto *edit = new TNumberEdit(TNumberRange(0.5, 100, TLowerBound::Included, whole), &f.Window);
            f.Add(edit);
            const QString refusal = whole ? QStringLiteral("Высота, м: введите целое число от 0,5 до 100.")
                                          : QStringLiteral("Высота, м: введите число от 0,5 до 100.");
            for (const TTyped &c : Cases(whole)) {
                SCOPED_TRACE(std::string(locale) + (whole ? " whole " : " real ") + c.Text);
                f.Type(edit, c.Text);
                EXPECT_EQ(edit->text(), QString::fromUtf8(c.Text)) << "a key was dropped";
                f.Said.clear();
                double v = -7;
                EXPECT_EQ(edit->Take(v), c.Taken);
                EXPECT_EQ(v, c.Taken ? c.Value : -7);
                EXPECT_EQ(f.Said, c.Taken ? QStringList() : QStringList{refusal});
                // The form's check says the same.
                f.Said.clear();
                EXPECT_EQ(CheckNumberFields(&f.Window), c.Taken);
                EXPECT_EQ(f.Said, c.Taken ? QStringList() : QStringList{refusal});
            }
        }
    }
}

TEST(NumberReaders, TheSpinBoxesKeepWhatIsTypedAndRefuseByName)
{
    for (const char *locale : kTestLocales) {
        TLocaleScope scope(locale);
        for (const bool whole : {false, true}) {
            TForm f;
            QAbstractSpinBox *box = nullptr;
            if (whole) {
                // A whole spin box cannot hold 0,5: its range here is 1 to 100.
                auto *spin = new TWholeSpinBox(&f.Window);
                spin->setRange(1, 100);
                spin->setValue(50);
                box = spin;
            } else {
                auto *spin = new TNumberSpinBox(&f.Window);
                spin->setDecimals(2);
                spin->setRange(0.5, 100);
                spin->setValue(50);
                box = spin;
            }
            f.Add(box);
            const QString refusal = whole ? QStringLiteral("Высота, м: введите целое число от 1 до 100.")
                                          : QStringLiteral("Высота, м: введите число от 0,5 до 100.");
            for (const TTyped &c : Cases(whole)) {
                SCOPED_TRACE(std::string(locale) + (whole ? " whole " : " real ") + c.Text);
                f.Type(box, c.Text);
                if (!c.Taken) {
                    EXPECT_EQ(box->text(), QString::fromUtf8(c.Text)) << "a key was dropped or replaced";
                }
                f.Said.clear();
                EXPECT_EQ(CheckNumberSpinBoxes(&f.Window), c.Taken);
                EXPECT_EQ(f.Said, c.Taken ? QStringList() : QStringList{refusal});
                if (c.Taken) {
                    EXPECT_DOUBLE_EQ(whole ? static_cast<TWholeSpinBox *>(box)->value()
                                           : static_cast<TNumberSpinBox *>(box)->value(),
                                     c.Value);
                }
            }
        }
    }
}

TEST(NumberReaders, AnEditableBoxGivenARangeIsReadAndRefusedByName)
{
    for (const char *locale : kTestLocales) {
        TLocaleScope scope(locale);
        TForm f;
        auto *combo = new QComboBox(&f.Window);
        combo->setEditable(true);
        combo->addItems({QStringLiteral("0,1"), QStringLiteral("0,125")});
        SetNumberFieldRange(combo, TNumberRange(0.5, 100));
        f.Add(combo);
        for (const TTyped &c : Cases(false)) {
            SCOPED_TRACE(std::string(locale) + " " + c.Text);
            f.Type(combo, c.Text);
            EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.Text)) << "a key was dropped";
            f.Said.clear();
            double v = -7;
            EXPECT_EQ(TakeNumberField(combo, v), c.Taken);
            EXPECT_EQ(v, c.Taken ? c.Value : -7);
            EXPECT_EQ(f.Said, c.Taken
                                  ? QStringList()
                                  : QStringList{QStringLiteral("Высота, м: введите число от 0,5 до 100.")});
        }
    }
}
