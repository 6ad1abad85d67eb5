#pragma once
// The window "Параметры программы": the user settings of TGlobalState and the drawing settings
// of the evacuation path network. Nothing is written before "Принять"; then every setting goes
// through its TGlobalState setter, which writes its keys. GUI thread only.
#include "base/u_FontPrm.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QTabWidget;
class TColorBox;
class TFireModel;
class TGlobalState;
class TISMParamForm;
class TShortcutEditor;
class TfrYvParamsFrame;

class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    // Pages by index.
    enum { pgGeneral, pgFireView, pgEvacView, pgIsmView, pgControl };

    // Shows the window on the page (the first page when that one is hidden); true when accepted.
    static bool OpenModal(TGlobalState &AGlobalState, TFireModel *AFireModel, int ActivePageIndex,
                          QWidget *parent = nullptr);

    TfrmSettings(TGlobalState &AGlobalState, TFireModel *AFireModel, int ActivePageIndex,
                 QWidget *parent = nullptr);
    ~TfrmSettings() override;

    QTabWidget *Pages() const { return FPages; }
    TISMParamForm *IsmForm() const { return FIsmForm; }
    TShortcutEditor *ShortcutEditor() const { return FShortcuts.get(); }

    void accept() override;

private:
    void FillControls();
    void UpdateAutoSaveEnabling();
    void PageChanged(int index);
    bool CheckInput() const;

    TGlobalState &FState;
    TFireModel *FModel;
    TFontPrm FRoomFont, FCalcPointFont;
    QTabWidget *FPages;
    TfrYvParamsFrame *FYvFrame = nullptr;
    TISMParamForm *FIsmForm = nullptr;
    QListWidget *FShortcutList;
    std::unique_ptr<TShortcutEditor> FShortcuts;

    // "Общие"
    QCheckBox *AutoSaveEnabled, *AutoSaveBeforeCalc, *AutoSaveBlinking, *HistCopyEnabled, *CheckUpdate,
        *ShowHint;
    QSpinBox *AutoSaveInterval, *HistCopyMaxCount;
    // "Внешний вид модели пожара"
    QCheckBox *VisibleRoomName, *Resampling;
    TColorBox *RoomColor, *CalcPointColor, *DoorColor3, *DoorColor2, *DoorColor1, *WindowColor, *BkgColor;
    QSpinBox *RoomColorTransp, *CalcPointSize, *DoorColorTransp;
    QLabel *RoomFontLabel, *CalcPointFontLabel;
    // "Управление"
    QCheckBox *InvertMouseWheel, *ZoomToMouse;
};
