// Hazard-factor floor pictures: every room coloured by one factor at one moment between its
// initial and its critical value, the scale beside them, and the view that picks floor, factor
// and moment. Checked by pixels on a small plan with a hand-made run.
#include "base/misc_Geometry.h"
#include "fire/VisionOFPUtils.h"
#include "fire/u_GraphicXQOvindra.h"
#include "fire/ui/VisionOFP.h"
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_BackImageList.h"
#include "zone/ZoneTestModel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// Initial temperature and visibility. Both rooms start from them, and room 1 keeps them at every
// stored point, so its colour must stay the first one of the scale.
constexpr double TInit = 293;
constexpr double LInit = 30;

// One floor at 0.1 m per pixel with two rooms side by side. Room 1 keeps its initial state;
// room 2 reaches the critical values at 10 s. One stored point every 0.5 s up to 60 s.
struct TPictureRun : TPlanFixture {
    TGraphicRoom *A, *B;
    TZoneMath Run;
    QTemporaryDir Dir;
    // Takes its folder from Dir, so it must stay declared after it: members are initialised in
    // declaration order and destroyed in reverse.
    TBackImageList Images{Dir.path()};

    TPictureRun()
    {
        // 100 pixels stand for 10 m, which gives the 0.1 m per pixel and makes each 100 by 100
        // pixel outline a room of 10 m by 10 m.
        TScale *scale = Floors.GetItem(0)->Scale();
        scale->Points = {QPoint(0, 0), QPoint(100, 0)};
        scale->SetLength(10);
        scale->Update();
        A = AddRoom(QStringLiteral("1"), RectOutline(0, 0, 100, 100));
        B = AddRoom(QStringLiteral("2"), RectOutline(100, 0, 100, 100));
        for (TGraphicRoom *room : {A, B}) {
            room->Height = 3;
            room->StartLux = 50;
            room->hr = 1.7;
            room->SetID(Mapping.Add(room, 0));
        }
        Plan->SetFireRoom(A);
        Run.ModelParams = TypicalModelParams();
        Run.ModelParams.step = 0.5;
        // Lies below LInit, so visibility is a factor that falls towards its critical value, while
        // temperature rises. The same drawing code is thus checked in both directions.
        Run.ModelParams.L_pred = 20;
        Run.StepsInPoint = 1;
        // Fills Run from the plan. The loop below indexes Run.Room[0] and Run.Room[1], so both
        // rooms have to be on the plan by now, and their order decides which one turns critical.
        RoomToOvindra(*Plan, Run);
        for (int r = 0; r < 2; ++r) {
            TiParamsArray &res = Run.Room[size_t(r)]->FDataList[0]->iParams_res;
            res.resize(121);
            for (size_t i = 0; i < res.size(); ++i) {
                // Point i belongs to the moment i * 0.5 s, so point 20 is 10 s. The change is a
                // jump: point 19 is still initial and no point holds a value in between.
                const bool critical = r == 1 && i >= 20;
                TiParams p;
                p.OFP_T = critical ? Run.ModelParams.T_pred : TInit;
                p.OFP_L = critical ? Run.ModelParams.L_pred : LInit;
                res.Set(i, p);
            }
        }
        // Has to agree with the resize above: 121 points include the one at 0 s, so the last is
        // 120 * 0.5 = 60 s.
        Run.ResultPoints = 121;
    }

    // Holds plain pointers to the plan and the image list of this fixture, so the fixture must
    // outlive each painter or form built from the model.
    TFloorExportModel Model() { return {Plan.get(), nullptr, &Images, nullptr, false}; }

    // The colour inside room ARoom near its top left corner, away from outline and name.
    static QColor RoomColor(const TVisionOFP &APainter, const QImage &AImage, const TGraphicRoom *ARoom,
                            int AScaleWidth)
    {
        // The plan fills only what the scale strip leaves free. AScaleWidth must therefore be the
        // width the painter reserves; for the 600 pixel bitmap the tests pass 100, leaving 500 by
        // 300 for the plan.
        const QRect dst(0, 0, AImage.width() - AScaleWidth, AImage.height());
        const QRect r = ScalePointsToRect(APainter.RectSrc(), dst, ARoom->Bounds).boundingRect();
        // Steps in by an eighth of the room's drawn size, so the sample point follows whatever
        // scale the plan is drawn at.
        return AImage.pixelColor(r.x() + r.width() / 8, r.y() + r.height() / 8);
    }
};

// Allows each channel to differ by 1, which absorbs rounding, and prints the actual colour on
// failure. Alpha is not compared.
void ExpectColor(const QColor &AActual, const QColor &AExpected)
{
    EXPECT_NEAR(AActual.red(), AExpected.red(), 1) << AActual.name().toStdString();
    EXPECT_NEAR(AActual.green(), AExpected.green(), 1) << AActual.name().toStdString();
    EXPECT_NEAR(AActual.blue(), AExpected.blue(), 1) << AActual.name().toStdString();
}

QImage NewBitmap()
{
    // The size is tied to the tests: the scale width of 100 and the sampled columns 510 and 590
    // hold for a width of 600. QImage leaves new pixels uninitialised, hence the fill.
    QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Written into the test's temporary folder, or into QV_FIRE_SCREENSHOT when it names a folder.
void SaveScreenshot(const QImage &AImage, const QString &AName, const QTemporaryDir &ADir)
{
    const QString folder = qEnvironmentVariableIsSet("QV_FIRE_SCREENSHOT")
                               ? qEnvironmentVariable("QV_FIRE_SCREENSHOT")
                               : ADir.path();
    // A folder that cannot be written to fails the test but lets its remaining checks run.
    EXPECT_TRUE(AImage.save(folder + QLatin1Char('/') + AName)) << folder.toStdString();
}

} // namespace

TEST(TVisionOFP, RoomsRunFromTheFirstColourAtTheInitialValueToTheLastAtTheCriticalOne)
{
    struct TCase {
        const char *Name;
        TXQParameter Param;
        bool Black;
        QColor Initial, Critical;
    };
    // The visibility case passes Black as false and still expects white to black, so the factor
    // itself overrides the colour choice.
    const std::vector<TCase> cases = {
        {"temperature in colour", prOFP_T, false, Qt::blue, Qt::red},
        {"temperature in black and white", prOFP_T, true, Qt::white, Qt::black},
        {"visibility always grey", prOFP_L, false, Qt::white, Qt::black},
    };
    TPictureRun f;
    // One painter serves all the cases, so a drawing must not depend on the factor or moment drawn
    // before it.
    TVisionOFP painter(f.Model(), true, &f.Run);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QImage at0 = NewBitmap();
        painter.DrawTo(at0, c.Param, c.Black, 0, 0);
        ExpectColor(TPictureRun::RoomColor(painter, at0, f.A, 100), c.Initial);
        ExpectColor(TPictureRun::RoomColor(painter, at0, f.B, 100), c.Initial);
        QImage at30 = NewBitmap();
        painter.DrawTo(at30, c.Param, c.Black, 30, 0);
        ExpectColor(TPictureRun::RoomColor(painter, at30, f.A, 100), c.Initial);
        // 30 s is point 60, well past the jump at point 20, so only room 2 has changed colour.
        ExpectColor(TPictureRun::RoomColor(painter, at30, f.B, 100), c.Critical);
        // A moment past the stored run shows its last point.
        QImage late = NewBitmap();
        painter.DrawTo(late, c.Param, c.Black, 1e6, 0);
        ExpectColor(TPictureRun::RoomColor(painter, late, f.B, 100), c.Critical);
        if (c.Param == prOFP_T && !c.Black)
            SaveScreenshot(at30, QStringLiteral("hazard_picture.png"), f.Dir);
    }
}

TEST(TVisionOFP, ScaleHasNineLabelsFromTheInitialValueUpToTheCriticalOne)
{
    const QRect area(0, 20, 75, 800);
    // The critical value is passed before the initial one. Eight divisions over 800 pixels put
    // labels 100 pixels apart and 50 / 8 = 6.25 degrees apart, so label 4 reads 293 + 25 = 318.
    // The list runs from the bottom, 20 + 800 = 820, upwards.
    const QList<TGradScaleLabel> labels =
        TVisionOFP::GradScaleLabels(area, QStringLiteral("0.######"), 8, 343, TInit);
    ASSERT_EQ(labels.size(), 9);
    EXPECT_EQ(labels.first(), (TGradScaleLabel{QStringLiteral("293"), 820}));
    EXPECT_EQ(labels.last(), (TGradScaleLabel{QStringLiteral("343"), 20}));
    EXPECT_EQ(labels[4].Text, QStringLiteral("318"));
    for (int i = 1; i < labels.size(); ++i)
        EXPECT_EQ(labels[i - 1].Y - labels[i].Y, 100);

    // The strip: white, the bar at its right quarter from the first colour at the bottom to
    // the last at the top.
    TPictureRun f;
    TVisionOFP painter(f.Model(), true, &f.Run);
    QImage image = NewBitmap();
    painter.DrawTo(image, prOFP_T, false, 0, 0);
    // The strip covers columns 500 to 599 and its right quarter starts at 575, so 510 is blank and
    // 590 lies inside the bar.
    ExpectColor(image.pixelColor(510, 150), Qt::white);
    const QColor white(Qt::white);
    QColor top, bottom;
    // Walks down one column: the first pixel that is not white is kept as the top, while bottom is
    // overwritten until the last one.
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(590, y);
        if (c != white) {
            bottom = c;
            if (!top.isValid())
                top = c;
        }
    }
    ASSERT_TRUE(top.isValid());
    EXPECT_GT(bottom.blue(), 200) << "the bar starts blue at the bottom";
    EXPECT_LT(bottom.red(), 30);
    EXPECT_GT(top.red(), 200) << "and ends red at the top";
    EXPECT_LT(top.blue(), 30);
}

TEST(TVisionOFP, CriticalValueEqualToTheInitialOneGivesTheFirstColourAndOneLabel)
{
    // Arguments are value, initial, critical. A zero range must give 0 instead of a division by
    // zero. For a falling factor (300 - 250) / (300 - 200) = 0.5, and results beyond either end
    // are clamped to 0 and 1.
    EXPECT_EQ(TVisionOFP::ColorPosition(300, 300, 300), 0);
    EXPECT_EQ(TVisionOFP::ColorPosition(250, 300, 200), 0.5) << "falling factors such as oxygen";
    EXPECT_EQ(TVisionOFP::ColorPosition(100, 300, 200), 1);
    EXPECT_EQ(TVisionOFP::ColorPosition(400, 300, 200), 0);
    const QList<TGradScaleLabel> one =
        TVisionOFP::GradScaleLabels(QRect(0, 0, 75, 100), QStringLiteral("0.######"), 8, TInit, TInit);
    EXPECT_EQ(one, (QList<TGradScaleLabel>{{QStringLiteral("293"), 100}}));

    TPictureRun f;
    // Changed after the fixture filled the run, so room 2 still stores the earlier critical
    // temperature at 30 s and must nevertheless get the first colour.
    f.Run.ModelParams.T_pred = TInit;
    TVisionOFP painter(f.Model(), true, &f.Run);
    QImage image = NewBitmap();
    painter.DrawTo(image, prOFP_T, false, 30, 0);
    ExpectColor(TPictureRun::RoomColor(painter, image, f.B, 100), Qt::blue);
}

TEST(TVisionOFP, LargeBackgroundIsHeldReducedOnlyForSmallImages)
{
    TPictureRun f;
    QImage big(3000, 1500, QImage::Format_RGB32);
    big.fill(Qt::green);
    // A plain bitmap file is quick to write and read back.
    const QString file = f.Images.Directory() + QStringLiteral("/big.bmp");
    ASSERT_TRUE(big.save(file, "BMP"));
    f.Images.AddImagePath(file);
    for (const bool small : {true, false}) {
        TVisionOFP painter(f.Model(), small, &f.Run);
        QImage image = NewBitmap();
        painter.DrawTo(image, prOFP_T, false, 0, 0);
        ASSERT_NE(painter.BackImage(), nullptr);
        // The reduced copy keeps the proportions: 3000 by 1500 shrinks to 1024 by 512.
        EXPECT_EQ(painter.BackImage()->size(), small ? QSize(1024, 512) : QSize(3000, 1500));
    }

    // A floor whose picture file is gone draws without one.
    QFile::remove(f.Images.GetImageFileName(0));
    // A new painter is needed, since the earlier ones had already loaded the picture.
    TVisionOFP painter(f.Model(), true, &f.Run);
    QImage image = NewBitmap();
    painter.DrawTo(image, prOFP_T, false, 0, 0);
    EXPECT_EQ(painter.BackImage(), nullptr);
}

TEST(TVisionOFP, ResultsOfAnotherPlanAreRefusedWithAMessage)
{
    TPictureRun f;
    TGraphicRoom *added = f.AddRoom(QStringLiteral("3"), RectOutline(0, 100, 100, 100));
    added->SetID(f.Mapping.Add(added, 0));
    // Builds a painter against the current plan and reports whether the constructor threw,
    // checking the message on the way. The run keeps its two rooms throughout; only the plan
    // changes between calls.
    const auto refused = [&f] {
        try {
            TVisionOFP painter(f.Model(), true, &f.Run);
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), TVisionOFP::OutOfDateMessage());
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused()) << "a room was added";
    added->SetInCalc(false);
    // With the added room out of the calculation the plan again matches the two stored rooms.
    EXPECT_FALSE(refused());
    f.B->SetInCalc(false);
    EXPECT_TRUE(refused()) << "a room was excluded";
    // The plan now calculates rooms 1 and 3 while the run holds 1 and 2, so comparing counts alone
    // would not notice.
    added->SetInCalc(true);
    EXPECT_TRUE(refused()) << "same count, but another room in second place";

    // The plan is still in the mismatched state here. The form must not let the exception out: it
    // shows the message in place of the picture.
    TVisionOFPForm form(nullptr, &f.Run, f.Model());
    form.resize(600, 400);
    form.UpdateView();
    EXPECT_EQ(form.ErrorText(), TVisionOFP::OutOfDateMessage());
    EXPECT_EQ(form.imView()->text(), TVisionOFP::OutOfDateMessage());
    EXPECT_TRUE(form.Picture().isNull());
}

TEST(TVisionOFPForm, TimeBarFollowsTheStoredRunAndSnapsToTheStep)
{
    TPictureRun f;
    f.Plan->XQOptions()->ModelParams.Tmodel = 600; // changed after the run
    TVisionOFPForm form(nullptr, &f.Run, f.Model());
    form.resize(700, 450);
    form.show(); // lays the picture out at the view's size
    // The maximum comes from the stored points, 120 * 0.5 = 60 s, and not from the 600 now set in
    // the plan's options.
    EXPECT_EQ(form.tbT()->maximum(), 60);
    EXPECT_EQ(form.seStep()->value(), 10);
    EXPECT_EQ(form.tbT()->tickInterval(), 10);
    EXPECT_EQ(form.cbParam()->count(), 7);
    EXPECT_EQ(form.GetParam(), prOFP_T);
    EXPECT_EQ(form.cbFloor()->currentIndex(), 0);

    form.tbT()->setValue(40);
    EXPECT_EQ(form.lbT()->text(), QStringLiteral("40"));
    // The new step moves the current moment down to a multiple of itself: 40 becomes 30, although
    // 45 is nearer.
    form.seStep()->setValue(15);
    EXPECT_EQ(form.tbT()->value(), 30);
    EXPECT_EQ(form.tbT()->pageStep(), 15);
    EXPECT_EQ(form.lbT()->text(), QStringLiteral("30"));

    ASSERT_FALSE(form.Picture().isNull());
    EXPECT_EQ(form.Picture().size(), form.imView()->size());
    form.cbParam()->setCurrentIndex(5);
    EXPECT_EQ(form.GetParam(), prOFP_L);
    const QImage visibility = form.Picture();
    EXPECT_GT(visibility.width(), 500);
    SaveScreenshot(visibility, QStringLiteral("hazard_view.png"), f.Dir);

    // Saved in the format its extension names.
    for (const char *ext : {"png", "bmp"}) {
        const QString file = f.Dir.filePath(QStringLiteral("pic.") + QLatin1String(ext));
        form.SaveImage(file);
        QImage back(file);
        EXPECT_EQ(back.size(), visibility.size());
    }
    EXPECT_THROW(form.SaveImage(f.Dir.filePath(QStringLiteral("pic.xyz"))), EQvError);
}
