/*
 * Edits the level, sizes and exit flag of a stair flight, with an extra panel when the object is a
 * ramp. The slope is not entered but derived: seSlopeChange recomputes it whenever the length or
 * height text changes. Load fills the fields with that recalculation suspended, runs it once, and
 * then locks what may not be edited. Load and Save each find out by dynamic_cast whether the
 * TStairWay they are given is a ramp.
 */
#include "shell/ui/props/u_StairWayParams.h"

#include "shell/ui/props/u_FlowObjectFields.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Used for the minimum height, the panel's fixed height and the shrinking in Load, which have to
// agree.
constexpr int RampPanelHeight = 41;
}

TfrmStairWayParams::TfrmStairWayParams(QWidget *AOwner, TFireModel *AModel, TStairWay *AObject,
                                       TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList)
{
    setWindowTitle(QStringLiteral("Лестница"));
    // The minimum of 159 (200 - 41) lets Load shrink the form from its initial 240 to 199.
    setMinimumSize(280, 200 - RampPanelHeight);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    seLevel = new TSpinEdit(this);
    seLevel->setObjectName(QStringLiteral("seLevel"));
    // Matches the quint8 that Save casts to; a wider range would wrap there.
    seLevel->setRange(0, 255);
    top->addRow(QStringLiteral("Уровень:"), seLevel);
    layout->addLayout(top);

    auto *main = new QFormLayout;
    auto addSize = [&](const QString &ACaption, const char *AName) {
        auto *e = new TCalcEdit(this);
        e->setObjectName(QLatin1String(AName));
        e->SetRange(0, 100);
        main->addRow(ACaption, e);
        return e;
    };
    ceWidth = addSize(QStringLiteral("Ширина:"), "ceWidth");
    ceLength = addSize(QStringLiteral("Длина проекции:"), "ceLength");
    ceHeight = addSize(QStringLiteral("Высота:"), "ceHeight");
    ceSlope = new TCalcEdit(this);
    ceSlope->setObjectName(QStringLiteral("ceSlope"));
    ceSlope->SetRange(0, 90);
    // An output field: it is not editable, and without a focus policy the Tab key passes it by.
    SetFieldEditable(ceSlope, false);
    ceSlope->setFocusPolicy(Qt::NoFocus);
    main->addRow(QStringLiteral("Угол наклона, град:"), ceSlope);
    chkIsTop = new QCheckBox(QStringLiteral("Выход на следующий этаж"), this);
    chkIsTop->setObjectName(QStringLiteral("chkIsTop"));
    main->addRow(chkIsTop);
    layout->addLayout(main);

    RampPanel = new QWidget(this);
    RampPanel->setObjectName(QStringLiteral("RampPanel"));
    RampPanel->setFixedHeight(RampPanelHeight);
    auto *ramp = new QVBoxLayout(RampPanel);
    cbCanAsStair = new QCheckBox(QStringLiteral("Разрешить перемещение как по лестнице"), RampPanel);
    cbCanAsStair->setObjectName(QStringLiteral("cbCanAsStair"));
    ramp->addWidget(cbCanAsStair);
    layout->addWidget(RampPanel);
    layout->addStretch();

    // textChanged fires for values set by code as well as for typing, which is why Load has to
    // suspend the handler.
    connect(ceLength, &QLineEdit::textChanged, this, [this] { seSlopeChange(); });
    connect(ceHeight, &QLineEdit::textChanged, this, [this] { seSlopeChange(); });
    resize(360, 240);
}

void TfrmStairWayParams::seSlopeChange()
{
    if (FSlopeSuspended)
        return;
    const double length = ceLength->Value();
    const double height = ceHeight->Value();
    // If either value is not finite the slope is blanked, so no angle from earlier values stays on
    // screen.
    if (std::isfinite(length) && std::isfinite(height))
        ceSlope->SetValue(ArcTanDegrees(height, length));
    else
        ceSlope->SetBlank();
}

void TfrmStairWayParams::Load(TStairWay *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    FIsScenario = AIsScenario;
    auto *ramp = dynamic_cast<TRamp *>(AObject);
    // A plain stair has no use for the ramp panel; the form gives up the height the panel took.
    if (ramp == nullptr) {
        RampPanel->hide();
        resize(width(), height() - RampPanelHeight);
    }
    ceWidth->SetValue(AObject->Width());
    chkIsTop->setChecked(AObject->IsTop());
    seLevel->SetValue(AObject->Level());
    // Without the suspension, setting the length would compute a slope from the new length and the
    // old height.
    FSlopeSuspended = true;
    ceLength->SetValue(AObject->PLength());
    ceHeight->SetValue(AObject->Height());
    FSlopeSuspended = false;
    // The signals sent during filling were ignored, so the slope is computed here once from both
    // new values.
    seSlopeChange();
    if (ramp != nullptr)
        cbCanAsStair->setChecked(ramp->CanAsStair());

    // The slope is absent from this list because the constructor has already made it read-only.
    LockByProp(seLevel, AObject, AIsScenario, QStringLiteral("Level"));
    LockByProp(ceWidth, AObject, AIsScenario, QStringLiteral("Width"));
    LockByProp(ceLength, AObject, AIsScenario, QStringLiteral("PLength"));
    LockByProp(ceHeight, AObject, AIsScenario, QStringLiteral("Height"));
    LockByProp(chkIsTop, AObject, AIsScenario, QStringLiteral("IsTop"));
    if (ramp != nullptr)
        LockByProp(cbCanAsStair, AObject, AIsScenario, QStringLiteral("CanAsStair"));
    TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
}

void TfrmStairWayParams::Save(TStairWay *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    // Only what may be edited is written back: a locked value read back through
    // the edit's display format would lose its digits beyond the third.
    auto may = [&](const char *AKey) { return AObject->CanEdit(!FIsScenario, QLatin1String(AKey)); };
    if (may("IsTop"))
        AObject->SetIsTop(chkIsTop->isChecked());
    // The cast loses nothing, as the spin is limited to 0..255.
    if (may("Level"))
        AObject->SetLevel(static_cast<quint8>(seLevel->Value()));
    if (may("Width"))
        AObject->SetWidth(ceWidth->Value());
    if (may("PLength"))
        AObject->SetPLength(ceLength->Value());
    if (may("Height"))
        AObject->SetHeight(ceHeight->Value());
    // The cast is tested first, so a plain stair is never asked about a ramp property.
    if (auto *ramp = dynamic_cast<TRamp *>(AObject); ramp != nullptr && may("CanAsStair"))
        ramp->SetCanAsStair(cbCanAsStair->isChecked());
    TObjectPropsForm::Save(AObject, AObjectList, AValid);
}
