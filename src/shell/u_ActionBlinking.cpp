/*
 * Cycles an action through a list of image indexes, one step per timer tick. Enable remembers the
 * action's own index, TimerTick shows the next one through SetImageIndex, and Disable stops the
 * timer and puts the remembered index back. The action is held by a plain pointer, so it must stay
 * alive as long as it blinks.
 */
#include "shell/u_ActionBlinking.h"

#include <QAction>
#include <QTimer>

namespace {
const char *const kImageIndex = "qvImageIndex";
}

std::function<QIcon(int)> TActionBlinking::IconForIndex;

TActionBlinking::TActionBlinking(QObject *AOwner) : QObject(AOwner)
{
    FTimer = new QTimer(this);
    connect(FTimer, &QTimer::timeout, this, &TActionBlinking::TimerTick);
}

TActionBlinking::~TActionBlinking()
{
    Disable();
}

int TActionBlinking::ImageIndex(const QAction *AAction)
{
    const QVariant v = AAction->property(kImageIndex);
    return v.isValid() ? v.toInt() : -1;
}

void TActionBlinking::SetImageIndex(QAction *AAction, int AIndex)
{
    AAction->setProperty(kImageIndex, AIndex);
    if (IconForIndex) {
        const QIcon icon = IconForIndex(AIndex);
        if (!icon.isNull())
            AAction->setIcon(icon);
    }
}

void TActionBlinking::Enable(QAction *AAction, const std::vector<int> &AIndexes, int AInterval)
{
    if (FTimer->isActive() || AAction == nullptr)
        return;
    FInd = 0;
    FAction = AAction;
    FImageIndex = ImageIndex(AAction);
    FIndexes = AIndexes;
    FTimer->setInterval(AInterval);
    // An empty list leaves the timer stopped, so Enabled() stays false.
    if (!FIndexes.empty())
        FTimer->start();
}

bool TActionBlinking::Enabled() const
{
    return FTimer->isActive();
}

void TActionBlinking::Disable()
{
    if (!FTimer->isActive())
        return;
    FTimer->stop();
    if (FAction)
        SetImageIndex(FAction, FImageIndex);
}

void TActionBlinking::TimerTick()
{
    if (!FTimer->isActive() || FIndexes.empty() || !FAction)
        return;
    SetImageIndex(FAction, FIndexes[static_cast<size_t>(FInd)]);
    // Wraps round at the end: with three indexes FInd goes 0, 1, 2, 0.
    FInd = (FInd + 1) % static_cast<int>(FIndexes.size());
}
