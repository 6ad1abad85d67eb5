// The plan viewer widget on the offscreen platform: arrow scrolling, keys and presses handed to
// the variant, the plan menu after an unused press, wheel zoom with the settings, hint re-arming,
// fitting the shown floor and the composed picture of a shown variant.
#include "PainterTestUtils.h"
#include "base/u_Floors.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/uXqPainter.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_ModelViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// A viewer showing a variant with one floor. The input handlers record what reaches them, so a
// test can tell what the viewer kept for itself from what it passed on. The viewer and the model
// are given raw pointers to other members, so the declaration order matters: members die in
// reverse, the viewer before the model, and the model before the floors and settings.
struct TViewerFixture {
    TTestSettings Settings;
    TFloorList Floors{true};
    std::unique_ptr<TFireModel> Model;
    std::unique_ptr<TModelViewer> Viewer;
    QList<int> KeysToModel;
    QList<Qt::MouseButton> Presses;
    // What the press handler returns: true reports the press as used, which withholds the plan
    // menu.
    bool UsePress = false;

    TViewerFixture()
    {
        Floors.Add(std::make_unique<TFloor>());
        Model = std::make_unique<TFireModel>(QString(), nullptr, &Floors);
        Viewer = std::make_unique<TModelViewer>();
        Viewer->SetGlobalState(Settings.State.get());
        Viewer->resize(1000, 800);
        // The modifiers are dropped, so Ctrl+Left is recorded as plain Key_Left.
        Viewer->Input.DoKeyDown = [this](int AKey, Qt::KeyboardModifiers) { KeysToModel << AKey; };
        Viewer->Input.DoMouseDown = [this](Qt::MouseButton AButton, Qt::KeyboardModifiers, int, int) {
            Presses << AButton;
            return UsePress;
        };
        Viewer->StoreFireModel(Model.get());
    }

    // Detaches the variant while both objects are still alive, then destroys the viewer ahead of
    // the model.
    ~TViewerFixture()
    {
        Viewer->StoreFireModel(nullptr);
        Viewer.reset();
    }

    // Sent to the viewer itself and handled before the call returns, so its effect can be checked
    // on the next line.
    void Key(int AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, AKey, AMods);
        QApplication::sendEvent(Viewer.get(), &e);
    }

    // AButton is the button that changed and AButtons are those held afterwards. A release
    // therefore passes NoButton as the second, and a drag passes NoButton as the first. The event
    // goes to the viewport, whose coordinates APos uses.
    void Mouse(QEvent::Type AType, const QPoint &APos, Qt::MouseButton AButton, Qt::MouseButtons AButtons)
    {
        QMouseEvent e(AType, QPointF(APos), Viewer->viewport()->mapToGlobal(QPointF(APos)), AButton, AButtons,
                      Qt::NoModifier);
        QApplication::sendEvent(Viewer->viewport(), &e);
    }

    void AddRoom(const QRect &R)
    {
        auto newRoom = std::make_unique<TGraphicRoom>(0);
        newRoom->SetName(QStringLiteral("A"));
        // The closed polygon repeats its first corner as a fifth point; mid(0, 4) keeps the four
        // distinct corners.
        newRoom->Bounds = QPolygon(R, true).mid(0, 4);
        auto *room = Model->Ovindra()->Rooms.Add(std::move(newRoom));
        Model->Ovindra()->SetupParent(room);
    }
};

} // namespace

TEST(TModelViewer, PlainArrowsScrollAndShiftedOnesGoToTheVariant)
{
    TViewerFixture f;
    f.Viewer->Viewport().SetOffset(QPointF(-500, -500));
    const QPointF start = f.Viewer->Viewport().Offset();
    f.Key(Qt::Key_Right);
    // Scrolling right moves the plan left, so the offset falls from -500 to -510.
    EXPECT_EQ(f.Viewer->Viewport().Offset(), start - QPointF(10, 0));
    f.Key(Qt::Key_Down);
    EXPECT_EQ(f.Viewer->Viewport().Offset(), start - QPointF(10, 10));
    f.Key(Qt::Key_Left);
    f.Key(Qt::Key_Up);
    EXPECT_EQ(f.Viewer->Viewport().Offset(), start);
    EXPECT_TRUE(f.KeysToModel.isEmpty());
    // With Ctrl held the same arrow goes to the handler and leaves the offset alone.
    f.Key(Qt::Key_Left, Qt::ControlModifier);
    f.Key(Qt::Key_Delete);
    EXPECT_EQ(f.KeysToModel, (QList<int>{Qt::Key_Left, Qt::Key_Delete}));
    EXPECT_EQ(f.Viewer->Viewport().Offset(), start);
    // The scroll bar holds the negated offset: -500 gives 500.
    EXPECT_EQ(f.Viewer->horizontalScrollBar()->value(), 500);
}

TEST(TModelViewer, PlanMenuOnlyAfterAnUnusedPress)
{
    TViewerFixture f;
    f.Mouse(QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(f.Viewer->PopupAllowed());
    f.Mouse(QEvent::MouseButtonRelease, QPoint(100, 100), Qt::RightButton, Qt::NoButton);
    f.UsePress = true;
    f.Mouse(QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(f.Viewer->PopupAllowed());
    // Both presses reached the handler, whatever it returned, and the release added nothing.
    EXPECT_EQ(f.Presses.size(), 2);
}

TEST(TModelViewer, DoubleClickGoesToTheVariantInsteadOfAPress)
{
    TViewerFixture f;
    int doubleClicks = 0;
    f.Viewer->Input.DoDblClick = [&] { ++doubleClicks; };
    f.Mouse(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    f.Mouse(QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
    // Qt delivers the second press of a double click as this event, so the press count stays at 1.
    f.Mouse(QEvent::MouseButtonDblClick, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(f.Presses.size(), 1);
}

TEST(TModelViewer, WheelFollowsTheSettings)
{
    TViewerFixture f;
    f.Viewer->ZoomByWheel(Qt::NoModifier, 120);
    EXPECT_FLOAT_EQ(f.Viewer->Viewport().Scale(), 1.05f);
    f.Settings.State->SetInvertMouseWheel(true);
    f.Viewer->ZoomByWheel(Qt::NoModifier, 120);
    // The same positive turn now zooms out: 1.05 * 0.95 = 0.9975. The product is taken in double
    // and then rounded to float, as the expected value is here.
    EXPECT_FLOAT_EQ(f.Viewer->Viewport().Scale(), float(double(1.05f) * 0.95));
}

TEST(TModelViewer, HintIsRearmedOnlyAfterAMoveOfMoreThanThreePixels)
{
    TViewerFixture f;
    f.Mouse(QEvent::MouseMove, QPoint(200, 200), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(f.Viewer->HintArmed());
    QHelpEvent help(QEvent::ToolTip, QPoint(200, 200), f.Viewer->viewport()->mapToGlobal(QPoint(200, 200)));
    QApplication::sendEvent(f.Viewer->viewport(), &help);
    EXPECT_FALSE(f.Viewer->HintArmed());
    // Three pixels away on both axes is still not enough, although the straight distance is about
    // 4.2: each axis is judged separately.
    f.Mouse(QEvent::MouseMove, QPoint(203, 197), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(f.Viewer->HintArmed());
    // Four pixels from the hint but only one across from the previous move, so the distance is
    // counted from where the hint was asked for.
    f.Mouse(QEvent::MouseMove, QPoint(204, 200), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(f.Viewer->HintArmed());
}

TEST(TModelViewer, MiddleButtonDragMovesThePlanWithTheMouse)
{
    TViewerFixture f;
    f.Viewer->Viewport().SetOffset(QPointF(-500, -500));
    f.Mouse(QEvent::MouseMove, QPoint(300, 300), Qt::NoButton, Qt::NoButton);
    f.Mouse(QEvent::MouseButtonPress, QPoint(300, 300), Qt::MiddleButton, Qt::MiddleButton);
    f.Mouse(QEvent::MouseMove, QPoint(340, 320), Qt::NoButton, Qt::MiddleButton);
    // The mouse went 40 right and 20 down, and the offset grew by the same amounts.
    EXPECT_EQ(f.Viewer->Viewport().Offset(), QPointF(-460, -480));
}

TEST(TModelViewer, InitStateFitsTheActiveFloorAndShowsThePlan)
{
    TViewerFixture f;
    f.AddRoom(QRect(1000, 1000, 2500, 2500));
    f.Viewer->InitState();
    // A height of 2500 has to fit into at most 800 pixels, which gives a scale of about 0.32.
    EXPECT_LT(f.Viewer->Viewport().Scale(), 0.5f);
    const QRect visible = f.Viewer->ControlToBitmapViewportRect(0);
    EXPECT_TRUE(visible.contains(QPoint(2250, 2250)));

    // A shown variant draws through the viewer's painters (choosing a floor draws everything);
    // the composed view shows the room.
    f.Model->SetActiveFloor(0);
    ASSERT_NE(f.Viewer->XqPainterObj()->LayerMain(), nullptr);
    const QSize size = f.Viewer->viewport()->size();
    // The image starts uninitialised, so the white expected below has to be painted by RenderTo.
    QImage screen(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&screen);
    f.Viewer->RenderTo(painter, QRect(QPoint(0, 0), size));
    painter.end();
    const QPointF inRoom = f.Viewer->Viewport().BitmapToControlF(QPointF(2250, 2250));
    EXPECT_NE(screen.pixel(inRoom.toPoint()), 0xFFFFFFFFu);
    // The left edge of the view lies left of the room: the plan there is white.
    const QPoint edge(1, size.height() / 2);
    // Makes sure the sampled column is clear of the room, which starts at 1000; otherwise the
    // white check would prove nothing.
    ASSERT_LT(f.Viewer->Viewport().ControlToBitmapF(QPointF(edge)).x(), 995);
    EXPECT_EQ(screen.pixel(edge), 0xFFFFFFFFu);

    // MakeVisible scrolls to a rectangle outside the view.
    f.Viewer->Viewport().SetScale(1.0f);
    f.Viewer->MakeVisible(QRect(100, 100, 50, 50));
    // The view is shrunk by 10 pixels, so the rectangle must be visible with that margin around
    // it.
    EXPECT_TRUE(f.Viewer->ControlToBitmapViewportRect(-10).contains(QRect(100, 100, 50, 50)));
}

// What the view holds for a scroll: the plan's picture of its content, and the network's picture
// of the view alone. Scrolled through the scroll bars to the far corner of the empty canvas, the
// view holds no more than at the start plus one view's worth, and back at the start exactly what
// it held there.
TEST(TModelViewer, ScrollingFarHoldsNoMoreThanTheViewAndGivesItBack)
{
    TViewerFixture f;
    f.AddRoom(QRect(100, 100, 300, 200));
    THollant *net = f.Model->Hollant();
    net->MouseXY = QPoint(150, 150);
    net->AddNode(ntEnter);
    ASSERT_GT(net->GetNodeSize(), 0);
    f.Viewer->SetZoom(1.0);
    f.Viewer->MakeVisible(QRect(0, 0, 10, 10));
    f.Model->SetActiveFloor(0);
    // Adds up the image memory of the viewer's layers and collects their places. Sorting by x and
    // then y makes two results comparable whatever the order of the layers.
    const auto held = [&] {
        qint64 bytes = 0;
        QList<QRect> places;
        for (int i = 0; i < f.Viewer->Layers().Count(); ++i) {
            const TPlanLayer *layer = f.Viewer->Layers().Item(i);
            bytes += layer->Image.sizeInBytes();
            places << layer->PlanRect();
        }
        std::sort(places.begin(), places.end(), [](const QRect &A, const QRect &B) {
            return std::pair(A.x(), A.y()) < std::pair(B.x(), B.y());
        });
        return std::pair(bytes, places);
    };
    const auto [startBytes, startPlaces] = held();
    ASSERT_GT(startBytes, 0);
    // This pointer is used again after the scrolling, so the main layer object has to survive it.
    const TPlanLayer *main = f.Viewer->XqPainterObj()->LayerMain();
    ASSERT_NE(main, nullptr);
    EXPECT_GT(main->Image.pixelColor(200, 200).alpha(), 0);

    QScrollBar *h = f.Viewer->horizontalScrollBar();
    QScrollBar *v = f.Viewer->verticalScrollBar();
    // A page at a time, each drawn by the variant's deferred drawing as the window would.
    const auto scrollTo = [&](int AX, int AY) {
        // Moves each bar by at most one page per pass; with a page of 1000, a way of 2500 takes
        // steps of 1000, 1000 and 500. The loop ends only when both bars hold their targets, so AX
        // and AY must lie within the bars' ranges.
        while (h->value() != AX || v->value() != AY) {
            h->setValue(h->value() + std::clamp(AX - h->value(), -h->pageStep(), h->pageStep()));
            v->setValue(v->value() + std::clamp(AY - v->value(), -v->pageStep(), v->pageStep()));
            QElapsedTimer timer;
            timer.start();
            // Keeps handling events for 40 ms, since deferred drawing may not be due yet on the
            // first pass.
            while (timer.elapsed() < 40)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };
    scrollTo(h->maximum(), v->maximum());
    const QRect view = f.Viewer->ControlToBitmapViewportRect(0);
    // Proves that the scroll really left the starting area before the memory is compared.
    ASSERT_FALSE(view.intersects(QRect(0, 0, 1536, 1024)));
    const auto [farBytes, farPlaces] = held();
    // A layer that moves with the view lies around it; the plan's layer is where it was.
    const QRect around = view.adjusted(-PlanLayerBlock - PlanLayerMargin, -PlanLayerBlock - PlanLayerMargin,
                                       PlanLayerBlock + PlanLayerMargin, PlanLayerBlock + PlanLayerMargin);
    for (const QRect &place : farPlaces)
        EXPECT_TRUE(place == main->PlanRect() || around.contains(place))
            << place.x() << ',' << place.y() << ' ' << place.width() << 'x' << place.height();
    // Allows one more picture of the enlarged view at 4 bytes per pixel. The width is widened to
    // 64 bits first, so the product cannot overflow an int.
    EXPECT_LE(farBytes, startBytes + qint64(around.width()) * around.height() * 4);

    scrollTo(0, 0);
    const auto [backBytes, backPlaces] = held();
    // Equality rather than a bound: a layer left enlarged or shifted by the trip would fail here.
    EXPECT_EQ(backBytes, startBytes);
    EXPECT_EQ(backPlaces, startPlaces);
    EXPECT_GT(main->Image.pixelColor(200, 200).alpha(), 0);
}
