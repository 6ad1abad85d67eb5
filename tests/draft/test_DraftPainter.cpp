// The draft painter: where icons, lines and labels land on the picture, which item a point hits,
// the floor picture, and what happens when icon or picture files are missing or broken.
#include "DraftTestUtils.h"

#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "draft/u_DraftLayers.h"
#include "draft/ui/u_DraftPainter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace {

// Floor AFloor as the survey viewer draws it at 100 %: the floor picture over white, then the items.
QImage DrawFloor(TDraftModelPainter &APainter, int AFloor)
{
    // Both pictures take the painter's own floor size, so the floor picture can be laid at (0, 0)
    // without any scaling.
    const int w = APainter.GetWidthImage(AFloor), h = APainter.GetHeightImage(AFloor);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The floor picture gets a transparent image of its own. When DrawLayout returns false that
    // image is dropped, and the white ground stays untouched under the items.
    QImage layout(w, h, QImage::Format_ARGB32_Premultiplied);
    layout.fill(Qt::transparent);
    if (APainter.DrawLayout(&layout, AFloor)) {
        QPainter p(&image);
        p.drawImage(0, 0, layout);
    }
    // The painter keeps its base point and scale between calls, so both are reset here. With base
    // (0, 0) and scale 1, a model unit is one pixel, and the tests can check pixels by model
    // coordinates.
    APainter.SetBasePoint(QPointF());
    APainter.SetScale(1);
    APainter.DrawItems(image, AFloor);
    return image;
}

// The size also sets the viewBox and the rectangle, so the black square fills the whole picture
// and a pixel inside the icon reads pure black. Each arg call replaces all occurrences of its
// placeholder.
QByteArray SvgOfSize(int AWidth, int AHeight)
{
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 "
               "%2\"><rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"#000\"/></svg>")
        .arg(AWidth)
        .arg(AHeight)
        .toUtf8();
}

// Encodes a single-colour PNG in memory. The format is lossless and the image has no alpha
// channel, so a test can expect exactly AColor wherever the picture is drawn.
QByteArray PngOf(int AWidth, int AHeight, QColor AColor)
{
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(AColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives each test a model with one floor, which has ID 1 but is addressed by its index 0, and an
// icon folder inside the test's own folder. Icon files have to be written before the drawing that
// first needs them.
class DraftPainter : public TDraftFolderTest {
protected:
    THostServicesScope FHost;
    void SetUp() override
    {
        TDraftFolderTest::SetUp();
        // The folder must exist before WriteIcon runs, because QFile creates files but no folders.
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("exe/svg"))));
        // Points the program folder at the test's folder, so the painter finds the files that
        // WriteIcon puts under exe/svg.
        HostServices().ProgramFolder = [this] { return Path(QStringLiteral("exe")); };
        FPrompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) { Errors << APrompt.Text; };
        // The model owns the floor. FFloor is only a borrowed pointer into it and is valid as long
        // as the floor stays in FModel.
        FFloor = FModel.Floors().Add(std::make_unique<TDraftFloor>(1));
        FFloor->Width = 400;
        FFloor->Height = 300;
    }
    void TearDown() override { TDraftFolderTest::TearDown(); }
    // Replaces an icon of the same name. The file is closed when the local QFile is destroyed, so
    // its bytes are complete on disk once the call returns.
    void WriteIcon(const QString &AName, const QByteArray &AData)
    {
        QFile file(Path(QStringLiteral("exe/svg/") + AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AData);
    }
    // The floor takes ownership, and the returned pointer lets a test compare or change the item
    // later. The order of the calls matters: where icons overlap, the item added first is the one
    // selected.
    template <class T> T *AddItem(std::initializer_list<QPointF> APoints)
    {
        auto item = std::make_unique<T>();
        item->Points = APoints;
        return static_cast<T *>(FFloor->DraftItems().Add(std::move(item)));
    }
    // Lines are all TDraftItemComment objects that differ by the kind given to the constructor, so
    // AddItem, which needs a default constructor, does not serve for them.
    TDraftItemComment *AddLine(TDraftItemType AType, std::initializer_list<QPointF> APoints)
    {
        auto item = std::make_unique<TDraftItemComment>(AType);
        item->Points = APoints;
        return static_cast<TDraftItemComment *>(FFloor->DraftItems().Add(std::move(item)));
    }
    // Draws the floor once so that the icons of its kinds are loaded.
    QImage Draw(TDraftModelPainter &APainter)
    {
        QImage image(FFloor->Width, FFloor->Height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        APainter.DrawItems(image, 0);
        return image;
    }

    TDraftModel FModel;
    TDraftFloor *FFloor = nullptr;
    QStringList Errors;
    TRecordingPrompts FPrompts;
};

TEST_F(DraftPainter, GeometryOfPointsRectanglesAndFittedPictures)
{
    TDraftModelPainter painter(&FModel);
    painter.SetScale(2);
    painter.SetBasePoint({100, 50});
    // The base point is subtracted before scaling: (110 - 100) * 2 = 20 and (60 - 50) * 2 = 20.
    // ImageToModel goes back: 20 / 2 + 100 = 110 and 20 / 2 + 50 = 60.
    EXPECT_EQ(painter.ScalePoint({110, 60}), QPointF(20, 20));
    EXPECT_EQ(painter.ImageToModel({20, 20}), QPointF(110, 60));
    painter.SetScale(0);
    EXPECT_EQ(painter.Scale(), 1) << "a scale of 0 reads 1";
    EXPECT_EQ(painter.GetWidthImage(0), 400);
    // The model has only floor 0, and an index outside the list gives size 0.
    EXPECT_EQ(painter.GetHeightImage(1), 0);

    // CalcRect keeps the proportions of Src, uses the smaller of the two ratios and starts at the
    // corner of Tag. For 200 x 100 in 300 x 300 the ratios are 1.5 and 3, so the result is 300 x
    // 150.
    struct {
        QRect Src, Tag, Expected;
    } const rects[] = {
        {{0, 0, 200, 100}, {0, 0, 300, 300}, {0, 0, 300, 150}},
        {{0, 0, 100, 200}, {10, 20, 300, 300}, {10, 20, 150, 300}},
        {{0, 0, 3, 1}, {0, 0, 5, 5}, {0, 0, 5, 2}}, // 5/3 rounds to 2
    };
    for (const auto &r : rects)
        EXPECT_EQ(TDraftModelCustomPainter::CalcRect(r.Src, r.Tag), r.Expected) << r.Src.width();
}

TEST_F(DraftPainter, IconBoxesFitThePictureAndClipRectsScaleAboutTheCentre)
{
    // The longer side grows to the 128 of the box and the other follows in proportion: 64 x 32 is
    // doubled to 128 x 64, and a square 50 x 50 fills 128 x 128.
    struct {
        int W, H;
        double BoxW, BoxH;
    } const sizes[] = {{64, 32, 128, 64}, {32, 64, 64, 128}, {128, 96, 128, 96}, {50, 50, 128, 128}};
    TDraftModelPainter painter(&FModel);
    for (const auto &s : sizes) {
        WriteIcon(QStringLiteral("fit.svg"), SvgOfSize(s.W, s.H));
        // The file is rewritten under one name in every round, so each round needs a new icon
        // object that loads it afresh.
        TDraftSVGIcon icon(&painter, 128, 128);
        ASSERT_TRUE(icon.Load(Path(QStringLiteral("exe/svg/fit.svg"))));
        EXPECT_DOUBLE_EQ(icon.Width(), s.BoxW) << s.W << "x" << s.H;
        EXPECT_DOUBLE_EQ(icon.Height(), s.BoxH) << s.W << "x" << s.H;
    }
    TDraftSVGIcon missing(&painter, 128, 128);
    EXPECT_FALSE(missing.Load(Path(QStringLiteral("exe/svg/none.svg"))));
    EXPECT_TRUE(missing.IsEmpty());

    WriteIcon(QStringLiteral("man.svg"), SvgOfSize(128, 96));
    TDraftItemMan *man = AddItem<TDraftItemMan>({{110, 60}});
    Draw(painter);
    painter.SetScale(2);
    painter.SetBasePoint({100, 50});
    TDraftIcon *icon = painter.GetDraftIcon(man);
    ASSERT_NE(icon, nullptr);
    // The item's point is the top left corner: (110, 60) lands on (20, 20). The 128 x 96 box
    // doubles to 256 x 192, which puts the bottom right corner at (276, 212).
    EXPECT_EQ(icon->ClipRect(man->Points[0], 1), QRectF(QPointF(20, 20), QPointF(276, 212)));
    // Twice the icon scale: twice the size about the same centre (148, 116).
    EXPECT_EQ(icon->ClipRect(man->Points[0], 2), QRectF(QPointF(-108, -76), QPointF(404, 308)));
}

TEST_F(DraftPainter, SelectionHitsIconsAsDrawnAndLinesNearTheirSegments)
{
    WriteIcon(QStringLiteral("man.svg"), SvgOfSize(100, 100));
    WriteIcon(QStringLiteral("listroom.svg"), SvgOfSize(64, 64));
    TDraftModelPainter painter(&FModel);
    // Square icons fill a 128 x 128 box whatever their file size. The first man covers x from 0 to
    // 128, the second from 50 to 178, and the room, shifted by 32, from 232 to 360.
    TDraftItemMan *first = AddItem<TDraftItemMan>({{0, 0}});
    TDraftItemMan *second = AddItem<TDraftItemMan>({{50, 0}});
    TDraftItemRoom *room = AddItem<TDraftItemRoom>({{200, 0}});
    // Both lines have the same shape of three points, but only the obstruction is closed by a
    // segment from its last point back to the first.
    TDraftItemComment *closed = AddLine(itObstruction, {{0, 200}, {100, 200}, {100, 280}});
    TDraftItemComment *open = AddLine(itBlackDottedLine, {{200, 200}, {300, 200}, {300, 280}});
    WriteIcon(QStringLiteral("obstruction.svg"), QByteArray("broken")); // the outline stays pickable
    Draw(painter);
    ASSERT_EQ(painter.GetDraftIcon(closed), nullptr);
    // Line points are drawn 20 units right and down; the tolerance is 10 units at S = 1.
    struct {
        QPointF At;
        TDraftItem *Expected;
        const char *Why;
    } const cases[] = {
        {{60, 10}, first, "overlapping icons: the earlier item wins"},
        {{127.9, 10}, first, "inside the first icon (128 wide)"},
        {{128, 10}, second, "the right edge is outside the first icon"},
        {{178, 10}, nullptr, "the right edge of the second icon"},
        {{210, 10}, nullptr, "left of the room icon as drawn (shifted 32 to the right)"},
        {{240, 10}, room, "inside the room icon as drawn"},
        {{359, 10}, room, "in the shifted part"},
        {{360, 10}, nullptr, "just right of the room icon as drawn"},
        {{70, 260}, closed, "near the closing segment of the obstruction"},
        {{70, 275}, nullptr, "outside the tolerance"},
        {{270, 260}, nullptr, "the open line has no closing segment"},
        {{270, 229}, open, "near the open line's first segment"},
        {{322, 250}, open, "near its second segment"},
    };
    // With the shift, the closing segment runs from (120, 300) to (20, 220), and (70, 260) is its
    // middle. The point (70, 275) is about 11.7 units away, beyond the tolerance of 10, while
    // (270, 229) is 9 units from the open line's first segment at y = 220.
    for (const auto &c : cases) {
        EXPECT_EQ(painter.SelectItem(0, c.At), c.Expected != nullptr) << c.Why;
        EXPECT_EQ(painter.SelectedItem(), c.Expected) << c.Why;
    }

    // Hidden layers and a hidden painter pick nothing; a floor outside the list neither.
    auto layers = std::make_unique<TDraftLayerList>();
    // The list holds a layer for rooms only, so the men, which were hit at (60, 10) before, are no
    // longer picked.
    TDraftLayer *rooms = layers->AddLayer(itRoom);
    rooms->Visible = true;
    FModel.SetLayers(std::move(layers));
    EXPECT_FALSE(painter.SelectItem(0, {60, 10}));
    EXPECT_TRUE(painter.SelectItem(0, {240, 10}));
    // The call before this one selected the room, so the null checked next shows that a failed try
    // also drops the old selection.
    EXPECT_FALSE(painter.SelectItem(1, {240, 10}));
    EXPECT_EQ(painter.SelectedItem(), nullptr) << "every try clears the selection first";
    painter.SetVisible(false);
    EXPECT_FALSE(painter.SelectItem(0, {240, 10}));
}

TEST_F(DraftPainter, MissingIconsSkipTheItemAndWindowsFallBackToTheOpeningIcon)
{
    TDraftModelPainter painter(&FModel);
    WriteIcon(QStringLiteral("man.svg"), QByteArray("not a picture"));
    WriteIcon(QStringLiteral("window.svg"), QByteArray("not a picture"));
    WriteIcon(QStringLiteral("opening.svg"), SvgOfSize(64, 32));
    TDraftItemMan *man = AddItem<TDraftItemMan>({{10, 10}});
    auto *window = AddItem<TDraftItemOpening>({{10, 150}});
    window->OpeningType = otWindow;
    // The transparent ground lets the alpha of a pixel tell whether anything was drawn there.
    QImage image(FFloor->Width, FFloor->Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    EXPECT_FALSE(painter.DrawItem(image, man, 1)) << "the first item of a kind with a broken icon is skipped";
    EXPECT_FALSE(painter.DrawItem(image, man, 1)) << "later ones draw nothing without icon";
    EXPECT_EQ(painter.GetDraftIcon(man), nullptr);
    EXPECT_TRUE(painter.DrawItem(image, window, 1));
    ASSERT_NE(painter.GetDraftIcon(window), nullptr);
    // The opening icon of 64 x 32 is fitted to 128 x 64. At (10, 150) it covers y from 150 to 214,
    // so the pixel (70, 180) checked below lies inside it.
    EXPECT_DOUBLE_EQ(painter.GetDraftIcon(window)->Height(), 64) << "the opening icon (64 x 32) stands in";
    EXPECT_EQ(image.pixelColor(30, 50).alpha(), 0) << "nothing drawn where the man would be";
    EXPECT_GT(image.pixelColor(70, 180).alpha(), 0) << "the window is drawn with the opening icon";
}

TEST_F(DraftPainter, RenderedFloorShowsPictureIconsAndLines)
{
    const QString archive = Path(QStringLiteral("draft.zip"));
    WriteDraftJsonArchive(
        archive,
        R"({"floors": [{"ID": 1, "Name": "Первый", "layoutsrc": "plans/f1.png", "width": 400,
                              "height": 300, "data": {}}]})",
        {{QStringLiteral("plans/f1.png"), PngOf(200, 150, QColor(200, 220, 255))}});
    TDraftModel model;
    ASSERT_TRUE(model.LoadFromFile(archive));
    TDraftFloor *floor = model.Floors().Items(0);
    auto man = std::make_unique<TDraftItemMan>();
    man->Points = {{20, 20}};
    // The low byte is red and the high byte is blue, the reverse of the usual RGB notation. The
    // line's 0xFF0000 therefore appears as QColor(0, 0, 255).
    man->Color = 0x0000FF; // red
    man->Count = 3;
    floor->DraftItems().Add(std::move(man));
    auto line = std::make_unique<TDraftItemComment>(itSize);
    // Shifted by 20, the line runs at y = 220 from x = 200 to 350. Its width of 20 covers y from
    // 210 to 230, so y = 235 shows the floor picture again.
    line->Points = {{180, 200}, {330, 200}};
    line->Color = 0xFF0000; // blue
    line->Comment = QStringLiteral("3,5 м");
    floor->DraftItems().Add(std::move(line));

    WriteIcon(QStringLiteral("man.svg"), SvgOfSize(100, 100));
    TDraftModelPainter painter(&model);
    const QImage image = DrawFloor(painter, 0);
    ASSERT_EQ(image.size(), QSize(400, 300));
    // The picture is saved for viewing only when the variable is set, in the folder of the file it
    // names. The checks do not depend on it.
    if (const QString shot = qEnvironmentVariable("QV_SHELL_SCREENSHOT"); !shot.isEmpty())
        image.save(QFileInfo(shot).absoluteDir().filePath(QStringLiteral("draft_floor.png")));
    // The 200 x 150 picture is stretched over the whole 400 x 300 floor.
    EXPECT_EQ(image.pixelColor(390, 290), QColor(200, 220, 255));
    EXPECT_EQ(image.pixelColor(70, 70), QColor(0, 0, 0)) << "the man's icon (a filled square)";
    EXPECT_EQ(image.pixelColor(280, 220), QColor(0, 0, 255)) << "the dimension line, 20 units off its points";
    EXPECT_EQ(image.pixelColor(280, 235), QColor(200, 220, 255)) << "the line is 20 units wide";

    // A floor without picture name, or outside the list, draws no picture.
    EXPECT_TRUE(painter.DrawLayout(nullptr, 0));
    // DrawLayout also accepts a null target, and its result then tells only whether the floor has
    // a picture to draw.
    EXPECT_FALSE(painter.DrawLayout(nullptr, 1));
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(DraftPainter, MissingOrUnreadablePicturesLeaveTheFloorWhiteAndAreReportedOnce)
{
    // Three floors without a usable picture: one names a file the archive lacks, one a file that
    // is no image, and one names nothing.
    const QString archive = Path(QStringLiteral("draft.zip"));
    WriteDraftJsonArchive(archive,
                          R"({"floors": [{"ID": 1, "layoutsrc": "missing.png", "width": 40, "height": 30},
                                         {"ID": 2, "layoutsrc": "bad.png", "width": 40, "height": 30},
                                         {"ID": 3, "width": 40, "height": 30}]})",
                          {{QStringLiteral("bad.png"), QByteArray("no picture in here")}});
    TDraftModel model;
    ASSERT_TRUE(model.LoadFromFile(archive));
    TDraftModelPainter painter(&model);
    for (int floor : {0, 1, 2}) {
        // Each round asks for the picture twice, directly and through DrawFloor, so every floor is
        // tried four times. The single entry in Errors must be the one for bad.png; the other two
        // floors stay silent.
        for (int round = 0; round < 2; ++round) {
            EXPECT_FALSE(painter.DrawLayout(nullptr, floor)) << floor;
            const QImage image = DrawFloor(painter, floor);
            EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::white)) << floor;
        }
    }
    ASSERT_EQ(Errors.size(), 1) << Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        Errors[0],
        QStringLiteral("Не удалось прочитать подложку этажа \"bad.png\": формат изображения не распознан"));
    EXPECT_TRUE(painter.LayoutImg().isNull());
}

} // namespace
