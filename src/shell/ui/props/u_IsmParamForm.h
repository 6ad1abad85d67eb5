#pragma once
// Colours of people by mobility group in the individual-flow view: nine panels, each either a
// chosen colour or automatic (-1, showing its parent's colour and "Авто"). GUI thread only.
#include "base/u_GlobalState.h"

#include <QFrame>
#include <QWidget>
#include <array>

class QLabel;

// One colour panel; a double click or "Задать цвет" picks a colour, "Вернуть по умолчанию"
// makes it automatic again.
class TIsmColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TIsmColorPanel(QWidget *parent = nullptr);
    int Color() const { return FColor; } // -1: automatic
    void SetColor(int color);
    void PickColor();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int FColor = -1;
    QLabel *FCaption;
};

class TISMParamForm : public QWidget {
    Q_OBJECT
public:
    explicit TISMParamForm(QWidget *parent = nullptr);
    void Load(const TISMParams &AParams);
    void Save(TISMParams &AParams) const;
    TIsmColorPanel *Panel(int i) const { return FPanels[i]; }

private:
    std::array<TIsmColorPanel *, TISMParams::Count> FPanels{};
};
