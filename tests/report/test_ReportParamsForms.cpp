// The option forms of the model reports: every control reaches its option and back, the
// quantity list's heading rules, the step/count exclusion, and how each form looks.
#include "common/TestHelpers.h"
#include "report/ui/ReportParamsForms.h"

#include "fire/XqReport.h"
#include "flow/u_YV_Report.h"
#include "ism/IsmReportParams.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every option by name, so that a failed comparison names the option that differs.
QStringList RpfXqFields(const TXqReportParams &P)
{
    // The enumerations are written as their numbers, so a mismatch reads like "ReportItem=0"
    // against "ReportItem=1". An option missing from this list is never compared, so a new member
    // of TXqReportParams needs an entry here before the tests below can notice it being lost.
    return {QStringLiteral("TbUnits=%1").arg(int(P.TbUnits)),
            QStringLiteral("ShowResStep=%1").arg(P.ShowResStep),
            QStringLiteral("IncludeOFPParams=%1").arg(P.IncludeOFPParams),
            QStringLiteral("IncludedAvgParams=%1").arg(P.IncludedAvgParamsToString()),
            QStringLiteral("ShowParamTables=%1").arg(P.ShowParamTables),
            QStringLiteral("ShowParamCharts=%1").arg(P.ShowParamCharts),
            QStringLiteral("ReportItem=%1").arg(int(P.ReportItem)),
            QStringLiteral("InsertStageImages=%1").arg(P.InsertStageImages),
            QStringLiteral("OFP_q_InAllRooms=%1").arg(P.OFP_q_InAllRooms),
            QStringLiteral("ChartKind=%1").arg(int(P.ChartKind)),
            QStringLiteral("IncludeVisionOFP=%1").arg(P.IncludeVisionOFP),
            QStringLiteral("VisionOFPStep=%1").arg(P.VisionOFPStep),
            QStringLiteral("VisionOFPBlack=%1").arg(P.VisionOFPBlack)};
}

// Works as the list above does, and carries the same duty: an option of TIsmReportParams that is
// not named here can be lost by Load or Save without any test failing.
QStringList RpfIsmFields(const TIsmReportParams &P)
{
    return {QStringLiteral("ShowDetailTable=%1").arg(P.ShowDetailTable),
            QStringLiteral("ShowFloorImages=%1").arg(P.ShowFloorImages),
            QStringLiteral("ShowDinamicChart=%1").arg(P.ShowDinamicChart),
            QStringLiteral("ShowDensityChart=%1").arg(P.ShowDensityChart),
            QStringLiteral("ShowDensityMap=%1").arg(P.ShowDensityMap),
            QStringLiteral("StepResult=%1").arg(P.StepResult),
            QStringLiteral("StepResultCount=%1").arg(P.StepResultCount)};
}

// A spin edit typed into as a user would: its text selected and replaced.
void RpfType(QSpinBox *Spin, const QString &Text)
{
    // The text has to be selected first, or the typed digits would be inserted into the old value.
    // The keys arrive one at a time, so with Qt's default keyboard tracking the spin box passes
    // through the shorter values: typing 30 first gives 3.
    Spin->setFocus();
    Spin->selectAll();
    QTest::keyClicks(Spin, Text);
}

// Gives the tags as text from the top row down, whatever the order in which the rows were checked,
// so an expected list must follow the rows. Checked headings are included with their negative
// tags.
QStringList RpfCheckedTags(const QListWidget *List)
{
    QStringList out;
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->checkState() == Qt::Checked)
            out << List->item(i)->data(Qt::UserRole).toString();
    return out;
}

// The picture is not compared with a stored one: the check is only that the form renders to
// something and that the file is written. A failed ASSERT here leaves this helper alone, and the
// calling test goes on to its next form.
void RpfShot(QWidget &W, const char *Name)
{
    W.show();
    const QImage shot = W.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(ScreenshotPath(QString::fromLatin1(Name))));
}

} // namespace

TEST(ReportParamsForms, ZoneFormCarriesEveryOption)
{
    // Each control edited alone after loading the defaults changes its own option only.
    struct Case {
        // Only a label for the failure trace; the control itself is chosen inside Edit.
        const char *Control;
        // Edit acts on the loaded form as a user or program would, while Expect makes the matching
        // change to a default set of options. The two are written separately, so the form's result
        // is never checked against itself.
        std::function<void(TXqReportParamsForm &)> Edit;
        std::function<void(TXqReportParams &)> Expect;
    } const cases[] = {
        {"EditTableStep", [](auto &f) { RpfType(f.EditTableStep, QStringLiteral("17")); },
         [](auto &p) { p.ShowResStep = 17; }},
        {"EditTableStep above its range", [](auto &f) { f.EditTableStep->setValue(99); },
         [](auto &p) { p.ShowResStep = 20; }},
        {"CBTbUnitsInReport", [](auto &f) { f.CBTbUnitsInReport->setCurrentIndex(0); },
         [](auto &p) { p.TbUnits = tbuSeconds; }},
        {"cbShowParamCharts", [](auto &f) { f.cbShowParamCharts->click(); },
         [](auto &p) { p.ShowParamCharts = false; }},
        {"cbShowParamTables", [](auto &f) { f.cbShowParamTables->click(); },
         [](auto &p) { p.ShowParamTables = false; }},
        {"clbXQParams heading -3", [](auto &f) { f.RowByTag(-3)->setCheckState(Qt::Unchecked); },
         [](auto &p) { p.IncludeOFPParams = false; }},
        {"clbXQParams row prGm", [](auto &f) { f.RowByTag(prGm)->setCheckState(Qt::Checked); },
         [](auto &p) { p.IncludedAvgParams.include(prGm); }},
        {"rgReportItem", [](auto &f) { f.rgReportItem->button(1)->click(); },
         [](auto &p) { p.ReportItem = riRoom; }},
        {"cbCPChartKind all in one", [](auto &f) { f.cbCPChartKind->setCurrentIndex(1); },
         [](auto &p) { p.ChartKind = rgkAllInOne; }},
        {"cbCPChartKind compact", [](auto &f) { f.cbCPChartKind->setCurrentIndex(2); },
         [](auto &p) { p.ChartKind = rgkSinglyCompact; }},
        {"chkInsertStageImages", [](auto &f) { f.chkInsertStageImages->click(); },
         [](auto &p) { p.InsertStageImages = false; }},
        {"chkOFP_q_InAllRooms", [](auto &f) { f.chkOFP_q_InAllRooms->click(); },
         [](auto &p) { p.OFP_q_InAllRooms = false; }},
        {"cbVision", [](auto &f) { f.cbVision->click(); }, [](auto &p) { p.IncludeVisionOFP = true; }},
        {"seVisionOFPStep", [](auto &f) { RpfType(f.seVisionOFPStep, QStringLiteral("250")); },
         [](auto &p) { p.VisionOFPStep = 250; }},
        {"seVisionOFPStep below its range", [](auto &f) { f.seVisionOFPStep->setValue(0); },
         [](auto &p) { p.VisionOFPStep = 1; }},
        {"cbVisionBW", [](auto &f) { f.cbVisionBW->click(); }, [](auto &p) { p.VisionOFPBlack = true; }},
    };
    // Each case gets a form of its own, so an edit cannot leak into the next one. That also lets
    // the comparison cover all the options: the one under test must change and the others must
    // keep their defaults.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Control);
        TXqReportParamsForm form;
        form.Load(TXqReportParams());
        // The cases outside a range rest on QSpinBox limiting what setValue is given: 99 in
        // EditTableStep is expected back as 20, and 0 in seVisionOFPStep as 1.
        c.Edit(form);
        TXqReportParams saved;
        // With sixteen bits set beforehand, a Save that merely added the checked rows would leave
        // the unchecked quantities in the set and fail the comparison.
        saved.IncludedAvgParams = TXQParameters::fromBits(0xFFFF); // Save must rebuild the set
        form.Save(saved);
        TXqReportParams expected;
        // A click toggles its box, whereas Expect writes a fixed value, so such a case holds only
        // while the default is the opposite: cbVision must start unchecked for its click to give
        // true. Changing a default in TXqReportParams means revisiting the case of that option.
        c.Expect(expected);
        EXPECT_EQ(RpfXqFields(saved), RpfXqFields(expected));
    }

    // The other way: options unlike the defaults show in the controls and come back unchanged.
    TXqReportParams other;
    other.TbUnits = tbuSeconds;
    other.ShowResStep = 3;
    other.IncludeOFPParams = false;
    other.IncludedAvgParams = {prGk, prT2, prGd};
    other.ShowParamTables = false;
    other.ShowParamCharts = false;
    other.ReportItem = riRoom;
    other.InsertStageImages = false;
    other.OFP_q_InAllRooms = false;
    other.ChartKind = rgkSinglyCompact;
    other.IncludeVisionOFP = true;
    other.VisionOFPStep = 600;
    other.VisionOFPBlack = true;
    TXqReportParamsForm form;
    form.Load(other);
    // The controls are read before saving because the round trip alone is not enough: a Load and a
    // Save that mixed up the same two options would cancel each other out.
    EXPECT_EQ(form.EditTableStep->value(), 3);
    EXPECT_EQ(form.CBTbUnitsInReport->currentText(), QStringLiteral("Секунды"));
    EXPECT_EQ(form.rgReportItem->checkedButton()->text(), QStringLiteral("Помещение"));
    EXPECT_EQ(form.cbCPChartKind->currentText(),
              QStringLiteral("Каждое значение на отдельном графике компактно"));
    // prGk, prT2 and prGd have the numbers 1, 3 and 6. Neither heading is checked: -3 follows
    // IncludeOFPParams, which is false here, and -2 needs all seven quantities.
    EXPECT_EQ(RpfCheckedTags(form.clbXQParams), (QStringList{"1", "3", "6"}));
    TXqReportParams back;
    form.Save(back);
    EXPECT_EQ(RpfXqFields(back), RpfXqFields(other));
}

TEST(ReportParamsForms, ZoneFormQuantityRowsAndTheirHeading)
{
    // The rows are examined before any Load, so the form has to build them when it is constructed.
    TXqReportParamsForm form;
    QListWidget *list = form.clbXQParams;
    // The ten spaces are part of the row's text and set the quantities off from the two headings,
    // so a comparison with the bare caption would fail.
    const QString indent(10, QLatin1Char(' '));
    const QStringList captions = {
        QStringLiteral("<Показатели ОФП>"),
        QStringLiteral("<Показатели среднеобъемных значений>"),
        indent + QStringLiteral("Динамика развития площади очага пожара"),
        indent + QStringLiteral("Производительность конвективной колонки"),
        indent + QStringLiteral("Среднеобъемная плотность газовой среды в зоне нагретых газов"),
        indent + QStringLiteral("Среднеобъемная температура"),
        indent + QStringLiteral("Координата нижней границы зоны нагретых газов"),
        indent + QStringLiteral("Расход газов через проемы"),
        indent + QStringLiteral("Расход через систему дымоудаления (если установлена)"),
    };
    // Runs parallel to the captions, row by row. The headings have negative tags, which keeps them
    // apart from the quantities, numbered from 0 for prFp to 6 for prGd.
    const QList<int> tags = {-3, -2, prFp, prGk, prRo2, prT2, prYk, prGm, prGd};
    // An ASSERT, since with more rows than captions the loop below would read past the end of both
    // lists.
    ASSERT_EQ(list->count(), captions.size());
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_EQ(list->item(i)->text(), captions[i]);
        EXPECT_EQ(list->item(i)->data(Qt::UserRole).toInt(), tags[i]);
    }

    const TXQParameters all = {prFp, prGk, prRo2, prT2, prYk, prGm, prGd};
    TXqReportParams p;
    p.IncludedAvgParams = all;
    form.Load(p);
    // A full set checks the heading of the averages during loading, though no option stores that
    // heading. The -3 row is on because IncludeOFPParams is true by default.
    EXPECT_EQ(RpfCheckedTags(list), (QStringList{"-3", "-2", "0", "1", "2", "3", "4", "5", "6"}));
    TXQParameters six = all;
    // One quantity short of the full set: 4 disappears from the checked tags and the heading -2
    // goes with it.
    six.exclude(prYk);
    p.IncludedAvgParams = six;
    p.IncludeOFPParams = false;
    form.Load(p); // loading again rebuilds the rows rather than adding to them
    EXPECT_EQ(list->count(), captions.size());
    EXPECT_EQ(RpfCheckedTags(list), (QStringList{"0", "1", "2", "3", "5", "6"}));

    // The heading of the averages sets every quantity; a quantity unchecked clears the heading.
    form.RowByTag(-2)->setCheckState(Qt::Checked);
    EXPECT_EQ(RpfCheckedTags(list), (QStringList{"-2", "0", "1", "2", "3", "4", "5", "6"}));
    // The heading turns unchecked here as a consequence, and that must not set off its own rule,
    // which clears every quantity. Only 2 and -2 leave the list; the other six rows stay checked.
    form.RowByTag(prRo2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(RpfCheckedTags(list), (QStringList{"0", "1", "3", "4", "5", "6"}));
    // Checking the last missing quantity again leaves the heading as it is.
    form.RowByTag(prRo2)->setCheckState(Qt::Checked);
    // Completing the set by hand thus differs from loading a full set, which does check the
    // heading.
    EXPECT_EQ(form.RowByTag(-2)->checkState(), Qt::Unchecked);
    // Takes prRo2 out again, so that the next steps start from six checked quantities and an
    // unchecked heading.
    form.RowByTag(prRo2)->setCheckState(Qt::Unchecked);
    // The hazard-factor heading touches no other row.
    form.RowByTag(-3)->setCheckState(Qt::Checked);
    EXPECT_EQ(RpfCheckedTags(list), (QStringList{"-3", "0", "1", "3", "4", "5", "6"}));
    TXqReportParams saved;
    form.Save(saved);
    // The expected set is built from the quantities alone: the headings never enter
    // IncludedAvgParams, and the state of -3 is saved as IncludeOFPParams.
    TXQParameters expected = all;
    expected.exclude(prRo2);
    EXPECT_TRUE(saved.IncludeOFPParams);
    EXPECT_EQ(saved.IncludedAvgParams, expected);

    // Unchecking the heading clears every quantity; nothing checked saves nothing.
    form.RowByTag(-2)->setCheckState(Qt::Checked);
    form.RowByTag(-2)->setCheckState(Qt::Unchecked);
    form.RowByTag(-3)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(RpfCheckedTags(list).isEmpty());
    // The same object still holds the six quantities of the earlier Save, so an empty set shows
    // that Save replaces what it finds even when nothing is checked.
    form.Save(saved);
    EXPECT_FALSE(saved.IncludeOFPParams);
    EXPECT_TRUE(saved.IncludedAvgParams.isEmpty());

    // A real click on a row's check box goes through the same rule.
    form.RowByTag(-2)->setCheckState(Qt::Checked);
    // The form needs a size and has to be shown before a row has a place on the screen that can be
    // clicked.
    form.resize(500, 600);
    form.show();
    QListWidgetItem *row = form.RowByTag(prGk);
    const QRect rect = list->visualItemRect(row);
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself. Ten pixels from the left edge falls on the check box; a click on the caption
    // would not toggle it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
    EXPECT_EQ(row->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.RowByTag(-2)->checkState(), Qt::Unchecked);
}

TEST(ReportParamsForms, FlowFormCarriesReportTypeAndPictures)
{
    struct Case {
        int Radio;
        bool Pictures;
        TReportType Type;
    } const cases[] = {{0, false, rtFull}, {1, true, rtTable}, {2, false, rtVeryShort}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Radio);
        TYvReportParamsForm form;
        form.Load(TYvReportParams());
        // The default is the third radio button, so the last case clicks a button that is already
        // checked and must still save rtVeryShort.
        EXPECT_EQ(form.rgReportType->checkedId(), int(rtVeryShort));
        EXPECT_TRUE(form.chkInsertStageImages->isChecked());
        form.rgReportType->button(c.Radio)->click();
        // setChecked gives the wanted state whatever the default is, which a click would not.
        form.chkInsertStageImages->setChecked(c.Pictures);
        TYvReportParams saved;
        form.Save(saved);
        EXPECT_EQ(saved.ReportType, c.Type);
        EXPECT_EQ(saved.IsInsertStageImages, c.Pictures);
        // A second form is used for reading back, because the first one would show the right state
        // even if its Load did nothing.
        TYvReportParamsForm again;
        again.Load(saved);
        EXPECT_EQ(again.rgReportType->checkedId(), c.Radio);
        EXPECT_EQ(again.chkInsertStageImages->isChecked(), c.Pictures);
    }
}

TEST(ReportParamsForms, IndividualFlowFormCarriesEveryOption)
{
    struct Case {
        const char *Control;
        std::function<void(TIsmReportParamsForm &)> Edit;
        std::function<void(TIsmReportParams &)> Expect;
    } const cases[] = {
        {"cbShowDetailTable", [](auto &f) { f.cbShowDetailTable->click(); },
         [](auto &p) { p.ShowDetailTable = false; }},
        {"cbShowFloorImages", [](auto &f) { f.cbShowFloorImages->click(); },
         [](auto &p) { p.ShowFloorImages = false; }},
        {"cbShowDinamicChart", [](auto &f) { f.cbShowDinamicChart->click(); },
         [](auto &p) { p.ShowDinamicChart = false; }},
        {"cbShowDensityChart", [](auto &f) { f.cbShowDensityChart->click(); },
         [](auto &p) { p.ShowDensityChart = false; }},
        {"cbShowDensityMap", [](auto &f) { f.cbShowDensityMap->click(); },
         [](auto &p) { p.ShowDensityMap = false; }},
        // A step above 0 clears the count and the other way round; 0 clears nothing.
        {"seStepResult", [](auto &f) { RpfType(f.seStepResult, QStringLiteral("30")); },
         [](auto &p) { p.StepResult = 30, p.StepResultCount = 0; }},
        {"seStepResultCount", [](auto &f) { RpfType(f.seStepResultCount, QStringLiteral("12")); },
         [](auto &p) { p.StepResultCount = 12; }},
        {"seStepResultCount to 0", [](auto &f) { f.seStepResultCount->setValue(0); },
         [](auto &p) { p.StepResultCount = 0; }},
        {"seStepResultCount above its range", [](auto &f) { f.seStepResultCount->setValue(80); },
         [](auto &p) { p.StepResultCount = 50; }},
    };
    // The cases for seStepResultCount expect StepResult to keep its default, which agrees with the
    // exclusion rule only while that default is 0. The value 80 is limited to 50 by the range of
    // the control.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Control);
        TIsmReportParamsForm form;
        form.Load(TIsmReportParams());
        c.Edit(form);
        TIsmReportParams saved;
        form.Save(saved);
        TIsmReportParams expected;
        c.Expect(expected);
        EXPECT_EQ(RpfIsmFields(saved), RpfIsmFields(expected));
    }

    TIsmReportParamsForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Параметры отчета эвакуации (ИПМ)"));
    form.Load(TIsmReportParams());
    // Already the first digit, 3, clears the count. The next typing goes the other way on the same
    // form: 5 in the count sets the step from 30 back to 0.
    RpfType(form.seStepResult, QStringLiteral("30"));
    EXPECT_EQ(form.seStepResultCount->value(), 0);
    RpfType(form.seStepResultCount, QStringLiteral("5"));
    EXPECT_EQ(form.seStepResult->value(), 0);
    EXPECT_EQ(form.seStepResultCount->value(), 5);

    // Loading shows a stored pair as it is: the exclusion answers the user, not the file.
    TIsmReportParams both;
    // Typing could never leave this pair standing. If Load went through the exclusion rule,
    // whichever of 15 and 7 was set first would come back from Save as 0.
    both.StepResult = 15;
    both.StepResultCount = 7;
    both.ShowDensityMap = false;
    form.Load(both);
    TIsmReportParams back;
    form.Save(back);
    EXPECT_EQ(RpfIsmFields(back), RpfIsmFields(both));
}

TEST(ReportParamsForms, Screenshots)
{
    TXqReportParamsForm xq;
    // The defaults are loaded before the picture is taken, so that it shows the controls as a user
    // with unchanged options meets them.
    xq.Load(TXqReportParams());
    xq.resize(520, 560);
    RpfShot(xq, "report_params_zone.png");
    TYvReportParamsForm yv;
    yv.Load(TYvReportParams());
    yv.resize(520, 120);
    RpfShot(yv, "report_params_flow.png");
    TIsmReportParamsForm ism;
    ism.Load(TIsmReportParams());
    ism.resize(420, 300);
    RpfShot(ism, "report_params_ism.png");
}
