/*
 * Shows the program's settings on tabs and stores them in the global state when accepted. The
 * constructor builds the controls, hides the tabs that do not apply to the given model, and has
 * FillControls copy the state into the controls. Nothing flows back until accept, which first runs
 * CheckInput and then writes group by group. The individual-flow page is special: its form is
 * created by PageChanged on the first visit and is saved only if it exists. Values of hidden
 * controls make the same round trip and so keep their stored setting.
 */
#include "shell/ui/settings/u_Settings.h"

#include "base/u_GlobalState.h"
#include "base/u_UserPrompts.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/u_FontPrmDlg.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_UnionModel.h"
#include "shell/ui/props/u_IsmParamForm.h"
#include "shell/ui/props/u_YvParamsFrame.h"
#include "shell/ui/settings/UShortcutEditor.h"
#include "shell/ui/settings/u_SettingsWidgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The parent owns the box, so callers keep only a plain pointer.
TColorBox *NewColor(QWidget *parent, const char *name)
{
    auto *box = new TColorBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// True means the settings have already been stored, since accept writes them before it closes the
// dialog.
bool TfrmSettings::OpenModal(TGlobalState &AGlobalState, TFireModel *AFireModel, int ActivePageIndex,
                             QWidget *parent)
{
    TfrmSettings dlg(AGlobalState, AFireModel, ActivePageIndex, parent);
    return UserPrompts().RunModal(dlg) == QDialog::Accepted;
}

// AFireModel may be null; the two evacuation tabs are then hidden. The steps at the end depend on
// their order: tabs are hidden before one is selected, and the page signal is connected after
// that.
TfrmSettings::TfrmSettings(TGlobalState &AGlobalState, TFireModel *AFireModel, int ActivePageIndex,
                           QWidget *parent)
    : QDialog(parent), FState(AGlobalState), FModel(AFireModel)
{
    setWindowTitle(QStringLiteral("Параметры программы"));
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl"));

    // ---- "Общие" ----
    auto *general = new QWidget;
    {
        auto *autoSave = new QGroupBox(QStringLiteral("Автосохранение"), general);
        AutoSaveEnabled = NewCheck(autoSave, "AutoSaveEnabled", QStringLiteral("Включить автосохранение"));
        // The upper bound is not arbitrary: accept stores the value in a std::uint8_t, so anything
        // above 255 would be cut off. CalcPointSize is limited for the same reason.
        AutoSaveInterval = NewSpin(autoSave, QStringLiteral("AutoSaveInterval"), 1, 255);
        AutoSaveBeforeCalc =
            NewCheck(autoSave, "AutoSaveBeforeCalc", QStringLiteral("Сохранять перед расчетами"));
        AutoSaveBlinking =
            NewCheck(autoSave, "AutoSaveBlinking", QStringLiteral("Предупреждать миганием кнопки"));
        auto *f = new QFormLayout(autoSave);
        f->addRow(AutoSaveEnabled);
        f->addRow(QStringLiteral("Интервал в минутах:"), AutoSaveInterval);
        f->addRow(AutoSaveBeforeCalc);
        f->addRow(AutoSaveBlinking);

        auto *hist = new QGroupBox(QStringLiteral("Резервное копирование"), general);
        HistCopyEnabled = NewCheck(hist, "HistCopyEnabled", QStringLiteral("Включить резервное копирование"));
        HistCopyMaxCount = NewSpin(hist, QStringLiteral("HistCopyMaxCount"), 1, 100);
        auto *h = new QFormLayout(hist);
        h->addRow(HistCopyEnabled);
        h->addRow(QStringLiteral("Максимальное количество копий:"), HistCopyMaxCount);

        auto *update = new QGroupBox(QStringLiteral("Обновление"), general);
        CheckUpdate = NewCheck(update, "CheckUpdate", QStringLiteral("Проверять наличие обновлений"));
        (new QVBoxLayout(update))->addWidget(CheckUpdate);

        auto *hints = new QGroupBox(QStringLiteral("Всплывающие подсказки"), general);
        ShowHint = NewCheck(hints, "ShowHint", QStringLiteral("Показывать всплывающие подсказки на схеме"));
        (new QVBoxLayout(hints))->addWidget(ShowHint);

        auto *l = new QVBoxLayout(general);
        // The casts give the list one element type; a braced list of different pointer types could
        // not be deduced.
        for (QWidget *w : {static_cast<QWidget *>(autoSave), static_cast<QWidget *>(hist),
                           static_cast<QWidget *>(update), static_cast<QWidget *>(hints)})
            l->addWidget(w);
        l->addStretch();
    }
    FPages->addTab(general, QStringLiteral("Общие"));

    // ---- "Внешний вид модели пожара" ----
    auto *fire = new QWidget;
    {
        auto *rooms = new QGroupBox(QStringLiteral(" Параметры помещений "), fire);
        VisibleRoomName =
            NewCheck(rooms, "VisibleRoomName", QStringLiteral("Отображать наименования помещений"));
        RoomColor = NewColor(rooms, "RoomColor");
        // Edited as a percentage but stored as a byte. FillControls and accept convert between the
        // two, and the same holds for DoorColorTransp.
        RoomColorTransp = NewSpin(rooms, QStringLiteral("RoomColorTransp"), 0, 100);
        auto *r = new QFormLayout(rooms);
        r->addRow(VisibleRoomName);
        r->addRow(QStringLiteral("Цвет помещения"), RoomColor);
        r->addRow(QStringLiteral("прозрачность, %"), RoomColorTransp);
        // FRoomFont is the dialog's working copy of the font. FillControls loads it and accept
        // stores it, so a cancelled dialog leaves the stored font alone. FCalcPointFont works
        // alike.
        r->addRow(
            FontRow(rooms, "RoomFontButton", QStringLiteral("Шрифт наименований"), RoomFontLabel, FRoomFont));

        auto *points = new QGroupBox(QStringLiteral("Параметры расчетных точек"), fire);
        CalcPointSize = NewSpin(points, QStringLiteral("CalcPointSize"), 1, 255);
        CalcPointColor = NewColor(points, "CalcPointColor");
        auto *p = new QFormLayout(points);
        p->addRow(QStringLiteral("Размер"), CalcPointSize);
        p->addRow(QStringLiteral("Цвет"), CalcPointColor);
        p->addRow(FontRow(points, "CalcPointFontButton", QStringLiteral("Шрифт наименований"),
                          CalcPointFontLabel, FCalcPointFont));

        auto *doors = new QGroupBox(QStringLiteral(" Параметры проемов "), fire);
        DoorColor3 = NewColor(doors, "DoorColor3");
        DoorColorTransp = NewSpin(doors, QStringLiteral("DoorColorTransp"), 0, 100);
        DoorColor2 = NewColor(doors, "DoorColor2");
        DoorColor1 = NewColor(doors, "DoorColor1");
        WindowColor = NewColor(doors, "WindowColor");
        auto *d = new QFormLayout(doors);
        d->addRow(QStringLiteral("Цвет проема, соединяющего 2 помещения"), DoorColor3);
        d->addRow(QStringLiteral("прозрачность, %"), DoorColorTransp);
        d->addRow(QStringLiteral("Цвет проема, связанного с одним помещением"), DoorColor2);
        auto *otherLabel = new QLabel(
            QStringLiteral(
                "Цвет проема, не принадлежащего помещениям, или принадлежащего более двум помещениям"),
            doors);
        // The caption is by far the longest on the page and would otherwise force the column to
        // its full width.
        otherLabel->setWordWrap(true);
        d->addRow(otherLabel, DoorColor1);
        d->addRow(QStringLiteral("Цвет оконного проема"), WindowColor);

        auto *common = new QGroupBox(QStringLiteral(" Общие "), fire);
        BkgColor = NewColor(common, "BkgColor");
        Resampling = NewCheck(common, "Resampling", QStringLiteral("Сглаживание"));
        // The box is hidden but still filled and stored, so the setting keeps its value when the
        // dialog is accepted.
        Resampling->hide();
        auto *c = new QFormLayout(common);
        c->addRow(QStringLiteral("Цвет фона"), BkgColor);
        c->addRow(Resampling);

        auto *grid = new QGridLayout(fire);
        grid->addWidget(rooms, 0, 0);
        grid->addWidget(points, 1, 0);
        grid->addWidget(doors, 0, 1);
        grid->addWidget(common, 1, 1);
        grid->setRowStretch(2, 1);
    }
    FPages->addTab(fire, QStringLiteral("Внешний вид модели пожара"));

    // ---- "Внешний вид модели эвакуации" ----
    FYvFrame = new TfrYvParamsFrame;
    FPages->addTab(FYvFrame, QStringLiteral("Внешний вид модели эвакуации"));

    // ---- "Внешний вид модели эвакуации (ИПМ)": its form is made on the first visit ----
    auto *ism = new QWidget;
    // An empty page that holds the place for the form PageChanged embeds.
    ism->setObjectName(QStringLiteral("IsmPage"));
    FPages->addTab(ism, QStringLiteral("Внешний вид модели эвакуации (ИПМ)"));

    // ---- "Управление" (never shown) ----
    auto *control = new QWidget;
    {
        auto *wheel = new QGroupBox(QStringLiteral(" Колесико мыши "), control);
        InvertMouseWheel =
            NewCheck(wheel, "InvertMouseWheel", QStringLiteral("Вращение на себя - приближение"));
        ZoomToMouse = NewCheck(wheel, "ZoomToMouse", QStringLiteral("Масштабирование на курсор мыши"));
        auto *w = new QVBoxLayout(wheel);
        w->addWidget(InvertMouseWheel);
        w->addWidget(ZoomToMouse);
        FShortcutList = new QListWidget(control);
        FShortcutList->setObjectName(QStringLiteral("ShortcutList"));
        auto *l = new QVBoxLayout(control);
        l->addWidget(wheel);
        l->addWidget(FShortcutList, 1);
    }
    FPages->addTab(control, QStringLiteral("Управление"));
    // The editor starts without rows, and its Save writes nothing until a menu has been listed
    // through Execute.
    FShortcuts = std::make_unique<TShortcutEditor>(FShortcutList);

    auto *ok = new QPushButton(QStringLiteral("Принять"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отменить"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TfrmSettings::accept);
    connect(cancel, &QPushButton::clicked, this, &TfrmSettings::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages, 1);
    layout->addLayout(buttons);

    // The model is asked whether it has these parameters before Hollant() is handed to the frame.
    const bool evac = FModel && !FModel->HollantNil();
    FPages->setTabVisible(pgEvacView, evac);
    if (evac)
        FYvFrame->Load(FModel->Hollant());
    FPages->setTabVisible(pgIsmView, FModel && !FModel->IsmModelNil());
    FillControls();
    FPages->setTabVisible(pgControl, false);
    // The first page is the fallback. The requested one replaces it only if the index is in range
    // and its tab is visible, so a request for pgIsmView without a model stays on pgGeneral.
    FPages->setCurrentIndex(pgGeneral);
    if (ActivePageIndex >= 0 && ActivePageIndex < FPages->count() && FPages->isTabVisible(ActivePageIndex))
        FPages->setCurrentIndex(ActivePageIndex);
    connect(FPages, &QTabWidget::currentChanged, this, &TfrmSettings::PageChanged);
    // The selection above happened before the signal was connected. Without this call, a dialog
    // opened directly on the individual-flow page would show it empty.
    PageChanged(FPages->currentIndex());
    // clicked comes only from the user and not from setChecked, so FillControls has to update the
    // dependent fields itself.
    connect(AutoSaveEnabled, &QCheckBox::clicked, this, [this] { UpdateAutoSaveEnabling(); });
}

TfrmSettings::~TfrmSettings() = default;

// The counterpart of accept: a setting added to one of them has to be added to the other, or it is
// shown but not stored, or overwritten with the control's initial value.
void TfrmSettings::FillControls()
{
    const TAutoSaveParams &as = FState.AutoSave();
    AutoSaveEnabled->setChecked(as.Enabled);
    AutoSaveInterval->setValue(as.Interval);
    AutoSaveBeforeCalc->setChecked(as.BeforeCalc);
    AutoSaveBlinking->setChecked(as.Blinking);
    HistCopyEnabled->setChecked(FState.HistCopy().Enabled);
    HistCopyMaxCount->setValue(FState.HistCopy().MaxCount);
    CheckUpdate->setChecked(FState.Update().CheckUpdate);
    ShowHint->setChecked(FState.ShowHint());

    const TRoomParams &room = FState.RoomParams();
    VisibleRoomName->setChecked(room.VisibleRoomName);
    RoomColor->SetColor(room.RoomColor);
    // A byte has 256 values and the field only 101, so several bytes share one percentage. Storing
    // it again need not give the very same byte.
    RoomColorTransp->setValue(PercentFromByte(room.RoomColorTransp));
    FRoomFont = room.MarkFont;
    ShowFontOnLabel(RoomFontLabel, FRoomFont);
    const TCalcPointParams &point = FState.CalcPointParams();
    CalcPointSize->setValue(point.Size);
    CalcPointColor->SetColor(point.Color);
    FCalcPointFont = point.MarkFont;
    ShowFontOnLabel(CalcPointFontLabel, FCalcPointFont);
    const TDoorParams &door = FState.DoorParams();
    DoorColor3->SetColor(door.DoorColor3);
    DoorColorTransp->setValue(PercentFromByte(door.DoorColorTransp));
    DoorColor2->SetColor(door.DoorColor2);
    DoorColor1->SetColor(door.DoorColor1);
    WindowColor->SetColor(door.WindowColor);
    BkgColor->SetColor(FState.BkgColor());
    Resampling->setChecked(FState.Resampling());

    InvertMouseWheel->setChecked(FState.InvertMouseWheel());
    ZoomToMouse->setChecked(FState.ZoomToMouse());
    // Has to follow the setting of AutoSaveEnabled above, whose state it reads.
    UpdateAutoSaveEnabling();
}

// Only the interval and the blinking depend on autosaving. Saving before calculations stays
// available without it, and disabled fields are still stored with their values.
void TfrmSettings::UpdateAutoSaveEnabling()
{
    AutoSaveInterval->setEnabled(AutoSaveEnabled->isChecked());
    AutoSaveBlinking->setEnabled(AutoSaveEnabled->isChecked());
}

void TfrmSettings::PageChanged(int index)
{
    // Does nothing for the other pages, after the form has been made, or while the tab is hidden.
    // The form is therefore loaded once, and edits in it survive a change of tab.
    if (index != pgIsmView || FIsmForm || !FPages->isTabVisible(pgIsmView))
        return;
    // FIsmForm doubles as the mark that the page was visited: accept stores these parameters only
    // when it is set.
    FIsmForm = new TISMParamForm(this);
    EmbedForm(FPages->widget(pgIsmView), FIsmForm, false);
    FIsmForm->Load(FState.ISMParams());
}

// The captions are passed along to name the fields. The evacuation frame is asked only after the
// number fields have passed.
bool TfrmSettings::CheckInput() const
{
    if (!CheckNumberFields({
            {AutoSaveInterval, QStringLiteral("Интервал в минутах")},
            {HistCopyMaxCount, QStringLiteral("Максимальное количество копий")},
            {RoomColorTransp, QStringLiteral("Прозрачность помещения, %")},
            {CalcPointSize, QStringLiteral("Размер расчетной точки")},
            {DoorColorTransp, QStringLiteral("Прозрачность проема, %")},
        }))
        return false;
    // A hidden frame was not loaded with a model, so its contents must not block the dialog.
    return !FPages->isTabVisible(pgEvacView) || FYvFrame->CheckInput();
}

void TfrmSettings::accept()
{
    // Every field is checked before the first key is written, so a refusal leaves the file alone.
    if (!CheckInput())
        return;
    FShortcuts->Save();
    FState.SetInvertMouseWheel(InvertMouseWheel->isChecked());
    FState.SetZoomToMouse(ZoomToMouse->isChecked());
    FState.SetBkgColor(BkgColor->Color());
    FState.SetResampling(Resampling->isChecked());

    // Starts from the stored parameters, so members without a control here keep their values. The
    // calculation point, update and individual-flow groups are handled the same way.
    TRoomParams room = FState.RoomParams();
    room.VisibleRoomName = VisibleRoomName->isChecked();
    room.RoomColor = RoomColor->Color();
    // The spin box is held to 0 to 100 and the conversion brings that to the byte scale, hence the
    // narrowing cast.
    room.RoomColorTransp = std::uint8_t(ByteFromPercent(RoomColorTransp->value()));
    room.MarkFont = FRoomFont;
    FState.SetRoomParams(room);

    TCalcPointParams point = FState.CalcPointParams();
    point.Size = std::uint8_t(CalcPointSize->value());
    point.Color = CalcPointColor->Color();
    point.MarkFont = FCalcPointFont;
    FState.SetCalcPointParams(point);

    // Starts from defaults and not from the stored value, so every member has to be set here. A
    // member added to TDoorParams without a line below would be reset on each acceptance. The same
    // goes for the autosave and backup groups.
    TDoorParams door;
    door.DoorColor1 = DoorColor1->Color();
    door.DoorColor2 = DoorColor2->Color();
    door.DoorColor3 = DoorColor3->Color();
    door.DoorColorTransp = std::uint8_t(ByteFromPercent(DoorColorTransp->value()));
    door.WindowColor = WindowColor->Color();
    FState.SetDoorParams(door);

    TAutoSaveParams as;
    as.Enabled = AutoSaveEnabled->isChecked();
    as.Interval = std::uint8_t(AutoSaveInterval->value());
    as.BeforeCalc = AutoSaveBeforeCalc->isChecked();
    as.Blinking = AutoSaveBlinking->isChecked();
    FState.SetAutoSave(as);

    THistCopyParams hist;
    hist.Enabled = HistCopyEnabled->isChecked();
    // The field allows 1 to 100, which fits the byte.
    hist.MaxCount = std::uint8_t(HistCopyMaxCount->value());
    FState.SetHistCopy(hist);

    TUpdateParams update = FState.Update();
    update.CheckUpdate = CheckUpdate->isChecked();
    FState.SetUpdate(update);

    FState.SetShowHint(ShowHint->isChecked());

    // Uses the same condition as loading and checking, so the frame writes only to a model it was
    // loaded from.
    if (FPages->isTabVisible(pgEvacView))
        FYvFrame->Save();
    // If the page was never opened there is no form, and the stored parameters stay as they are.
    if (FIsmForm) {
        TISMParams ism = FState.ISMParams();
        FIsmForm->Save(ism);
        FState.SetISMParams(ism);
    }
    // Comes last because it closes the dialog with the Accepted result that OpenModal turns into
    // true.
    QDialog::accept();
}
