// Drawing a large floor with the fire-plan and network painters, and the repaint of the visible
// area after a pan or zoom, which only composes the cached layers.
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "base/u_YV_DrawingSets.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/uXqPainter.h"
#include "project/u_PlanLayers.h"
#include "project/u_PlanViewport.h"

#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QPolygon Rect4(int x, int y, int w, int h)
{
    return QPolygon{QPoint(x, y), QPoint(x + w, y), QPoint(x + w, y + h), QPoint(x, y + h)};
}

// 1,000 rooms in 25 rows of 40 on a 4000 x 4000 plan, each with a door into the corridor below
// it and every second one with a window (1,500 doors), a calculation point in every tenth, and
// a network of 2,000 segments: a node in every room joined to its corridor node, the corridor
// nodes of a row chained and every row joined to the next at its end.
struct TLargeFloor {
    QTemporaryDir Dir;
    TGlobalState Settings{Dir.filePath(QStringLiteral("bench.ini"))};
    TFloorList Floors{true};
    std::unique_ptr<TGraphicXQ> Plan;
    TYV_DrawingSets Sets;
    std::unique_ptr<THollant> Net;

    TLargeFloor()
    {
        Floors.Add(std::make_unique<TFloor>());
        Plan = std::make_unique<TGraphicXQ>(&Floors, nullptr);
        Plan->SetFloorCount(1);
        Net = std::make_unique<THollant>(&Sets, &Floors);
        Net->AddEtag();
        Net->activ_etag = 1;
        Net->Fasten = false;
        constexpr int Cols = 40, Rows = 25, W = 100, H = 160, RoomH = 120;
        int previousRowEnd = 0;
        for (int r = 0; r < Rows; ++r) {
            int previous = 0;
            for (int c = 0; c < Cols; ++c) {
                const int x = c * W, y = r * H;
                auto newRoom = std::make_unique<TGraphicRoom>(0);
                newRoom->SetName(QStringLiteral("П%1").arg(r * Cols + c + 1));
                newRoom->Bounds = Rect4(x, y, W, RoomH);
                newRoom->SetInCalc((c + r) % 7 != 0);
                auto *room = Plan->Rooms.Add(std::move(newRoom));
                Plan->SetupParent(room);
                auto newDoor = std::make_unique<TGraphicDoor>(ptDoor);
                newDoor->Bounds = Rect4(x + 35, y + RoomH - 3, 30, 6);
                auto *door = Plan->Doors.Add(std::move(newDoor));
                Plan->SetupParent(door);
                if (c % 2 == 0) {
                    auto newWindow = std::make_unique<TGraphicDoor>(ptWindow);
                    newWindow->Bounds = Rect4(x + 20, y - 3, 60, 6);
                    auto *window = Plan->Doors.Add(std::move(newWindow));
                    Plan->SetupParent(window);
                }
                if (c % 10 == 0) {
                    auto newPoint = std::make_unique<TCalcPoint>(0);
                    newPoint->SetName(QString::number(r * Cols + c));
                    newPoint->SetParent(room);
                    auto *point = room->CalcPointList()->Add(std::move(newPoint));
                    point->SetPos(QPoint(x + 10, y + 10));
                }
                Net->MouseXY = QPoint(x + W / 2, y + RoomH / 2);
                Net->AddNode(ntEnter);
                const int entry = Net->GetNodeSize();
                Net->MouseXY = QPoint(x + W / 2, y + RoomH + 20);
                Net->AddNode(ntNode);
                const int corridor = Net->GetNodeSize();
                Net->AddArea(entry, corridor, atDoorway);
                if (previous != 0)
                    Net->AddArea(previous, corridor, atHorizontal);
                previous = corridor;
            }
            if (previousRowEnd != 0)
                Net->AddArea(previousRowEnd, previous, atHorizontal);
            previousRowEnd = previous;
        }
        // Validate the doors once, as the first draw of a session does.
        QImage warm(16, 16, QImage::Format_ARGB32_Premultiplied);
        TXqPainter painter;
        painter.SetGraphicXq(Plan.get());
        painter.SetGlobalState(&Settings);
        painter.DrawMain(warm, 0, -1);
    }
};

TLargeFloor &LargeFloor()
{
    static TLargeFloor floor;
    return floor;
}

void BM_XqPainterDrawFloor(benchmark::State &state)
{
    TLargeFloor &f = LargeFloor();
    TXqPainter painter;
    painter.SetGraphicXq(f.Plan.get());
    painter.SetGlobalState(&f.Settings);
    TPlanLayer layer;
    layer.Resize(QSize(4000, 4000));
    for (auto _ : state) {
        layer.Image.fill(Qt::transparent);
        painter.DrawMain(layer.Image, 0, -1);
        benchmark::DoNotOptimize(layer.Image.constBits());
    }
    state.counters["rooms"] = f.Plan->Rooms.Count();
    state.counters["doors"] = f.Plan->Doors.Count();
}
BENCHMARK(BM_XqPainterDrawFloor)->Unit(benchmark::kMillisecond);

void BM_YvNetworkDrawFloor(benchmark::State &state)
{
    TLargeFloor &f = LargeFloor();
    TPlanLayer layer;
    layer.Resize(QSize(4000, 4000));
    for (auto _ : state) {
        f.Net->Draw(layer.Image, 1, false, layer.Image.rect());
        benchmark::DoNotOptimize(layer.Image.constBits());
    }
    state.counters["segments"] = f.Net->GetAreaSize();
}
BENCHMARK(BM_YvNetworkDrawFloor)->Unit(benchmark::kMillisecond);

// The whole floor: both painters' layers redrawn.
void BM_FloorDrawBothLayers(benchmark::State &state)
{
    TLargeFloor &f = LargeFloor();
    TXqPainter painter;
    painter.SetGraphicXq(f.Plan.get());
    painter.SetGlobalState(&f.Settings);
    TPlanLayer main, net;
    main.Resize(QSize(4000, 4000));
    net.Resize(QSize(4000, 4000));
    for (auto _ : state) {
        main.Image.fill(Qt::transparent);
        painter.DrawMain(main.Image, 0, -1);
        f.Net->Draw(net.Image, 1, false, net.Image.rect());
        benchmark::DoNotOptimize(main.Image.constBits());
    }
}
BENCHMARK(BM_FloorDrawBothLayers)->Unit(benchmark::kMillisecond);

// A pan or zoom repaint of a 1600 x 1000 view: background colour, background picture, plan and
// network layers composed at the scale of the argument (per cent).
void BM_ViewRepaint(benchmark::State &state)
{
    TLargeFloor &f = LargeFloor();
    TXqPainter painter;
    painter.SetGraphicXq(f.Plan.get());
    painter.SetGlobalState(&f.Settings);
    TPlanLayer back, main, net;
    back.Image = QImage(2000, 2000, QImage::Format_ARGB32_Premultiplied);
    back.Image.fill(Qt::lightGray);
    back.Location = QRectF(0, 0, 4000, 4000);
    back.Smooth = true;
    main.Resize(QSize(4000, 4000));
    net.Resize(QSize(4000, 4000));
    painter.DrawMain(main.Image, 0, -1);
    f.Net->Draw(net.Image, 1, false, net.Image.rect());
    net.MasterAlpha = 100;
    TPlanLayerList layers;
    layers.Add(&back);
    layers.Add(&net);
    layers.Add(&main);
    TPlanViewport viewport;
    viewport.SetControlSize(QSize(1600, 1000));
    viewport.SetScale(float(state.range(0) / 100.0));
    QImage screen(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        viewport.ScrollBy((step++ % 2) ? 37 : -37, 11);
        QPainter p(&screen);
        p.fillRect(screen.rect(), Qt::white);
        ComposePlanLayers(p, layers, viewport, screen.rect(), true);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_ViewRepaint)->Arg(50)->Arg(75)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
