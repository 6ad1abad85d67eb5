/*
 * Keeps what a painter hands to its plan view in plain fields and counts the size and layer
 * notifications, so tests can read them back; the settings live in an ini file inside a temporary
 * folder of their own.
 */
#pragma once
// A plan view stand-in for painter tests, and settings in a temporary folder.
#include "base/u_GlobalState.h"
#include "project/u_PlanLayers.h"

#include <QTemporaryDir>

#include <memory>

class TFakePlanScene : public IPlanScene {
public:
    TPlanLayerList LayerList;
    QRect View{0, 0, 1000, 800};
    quint32 Background = 0;
    int SizeUpdates = 0;
    int Changes = 0;

    TPlanLayerList &Layers() override { return LayerList; }
    void UpdateSize() override { ++SizeUpdates; }
    QRect ControlToBitmapViewportRect(int AExtendOffset) const override
    {
        return View.adjusted(-AExtendOffset, -AExtendOffset, AExtendOffset, AExtendOffset);
    }
    void SetBackgroundColor(quint32 AColor) override { Background = AColor; }
    void LayersChanged() override { ++Changes; }
};

struct TTestSettings {
    QTemporaryDir Dir;
    // Declared after Dir, so it is destroyed first, while the folder still exists.
    std::unique_ptr<TGlobalState> State;

    TTestSettings() { State = std::make_unique<TGlobalState>(Dir.filePath(QStringLiteral("test.ini"))); }

    void SetRoomTransp(int AValue)
    {
        TRoomParams p = State->RoomParams();
        p.RoomColorTransp = std::uint8_t(AValue);
        State->SetRoomParams(p);
    }
};
