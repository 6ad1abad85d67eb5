/*
 * Draws one floor picture of a chosen hazard factor at a chosen moment and shows it in a label
 * between two rows of controls. Build makes the widgets, then the drawer, then the connections;
 * after that a change of floor, factor, step, colour mode or time, or a resize, ends in
 * UpdateView, which reads the controls afresh and redraws. The result is kept as an image of the
 * label's size, so saving writes what was last drawn without drawing again. If the drawer can't be
 * made, its error text takes the picture's place and there is nothing to save.
 */
#include "fire/ui/VisionOFP.h"

#include "base/AtomicFile.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberSpinBox.h"
#include "plan/u_GraphicXQ.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

struct TParamItem {
    const char *Caption;
    TXQParameter Param;
};

// The rows fill the factor box in this order, and the first one is selected at the start.
const TParamItem ParamItems[] = {
    {"T - Температура, K", prOFP_T},
    {"RoO2 - Парциальная плотность кислорода, кг/м3", prOFP_RoO2},
    {"RoCO - Парциальная плотность оксида углерода, кг/м3", prOFP_Roi1},
    {"RoCO2 - Парциальная плотность диоксида углерода, кг/м3", prOFP_Roi2},
    {"RoHCl - Парциальная плотность хлороводорода, кг/м3", prOFP_Roi3},
    {"L - Плотность дыма, м", prOFP_L},
    {"Q - Тепловой поток, Вт/м2", prOFP_q},
};

} // namespace

// A null fire model is replaced with a default export model, so the other constructor has no null
// to deal with.
TVisionOFPForm::TVisionOFPForm(QWidget *AOwner, TZoneMath *AZoneMath, TFireModel *AFireModel)
    : TVisionOFPForm(AOwner, AZoneMath,
                     AFireModel != nullptr ? FloorExportModelOf(*AFireModel) : TFloorExportModel())
{
}

// The zone model is held by plain pointer and passed on to the drawer; the form never deletes it.
TVisionOFPForm::TVisionOFPForm(QWidget *AOwner, TZoneMath *AZoneMath, const TFloorExportModel &AModel)
    : QWidget(AOwner), FZoneMath(AZoneMath)
{
    Build(AModel);
}

TVisionOFPForm::~TVisionOFPForm() = default;

void TVisionOFPForm::Build(const TFloorExportModel &AModel)
{
    setWindowTitle(QStringLiteral("Визуализация ОФП"));
    setMinimumSize(500, 400);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Этаж:"), this));
    FFloor = new QComboBox(this);
    top->addWidget(FFloor);
    top->addWidget(new QLabel(QStringLiteral("ОФП:"), this));
    FParam = new QComboBox(this);
    // The parameter travels as the row's data, and GetParam casts it back. The rows can therefore
    // be reordered without touching the drawing code.
    for (const TParamItem &item : ParamItems)
        FParam->addItem(QString::fromUtf8(item.Caption), int(item.Param));
    FParam->setCurrentIndex(0);
    top->addWidget(FParam, 1);
    top->addWidget(new QLabel(QStringLiteral("Шаг, с:"), this));
    FStep = new TWholeSpinBox(this);
    FStep->setRange(1, 1000);
    FStep->setValue(10);
    top->addWidget(FStep);
    FBW = new QCheckBox(QStringLiteral("Черно-белый"), this);
    top->addWidget(FBW);

    FView = new QLabel(this);
    FView->setAlignment(Qt::AlignCenter);
    FView->setMinimumSize(1, 1);
    // A label's size hint follows its pixmap. Without the ignored policy each picture would hold
    // the label at its own size and the window could not be made smaller again.
    FView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // With this policy Qt builds the context menu from the label's own actions, so adding the
    // action is enough.
    FView->setContextMenuPolicy(Qt::ActionsContextMenu);
    FSaveAs = new QAction(QStringLiteral("Сохранить изображение"), FView);
    FView->addAction(FSaveAs);

    auto *bottom = new QHBoxLayout;
    FTime = new QSlider(Qt::Horizontal, this);
    FTime->setTickPosition(QSlider::TicksBelow);
    FTimeLabel = new QLabel(this);
    FTimeLabel->setMinimumWidth(40);
    bottom->addWidget(FTime, 1);
    bottom->addWidget(FTimeLabel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FView, 1);
    layout->addLayout(bottom);

    TGraphicXQ *plan = AModel.Ovindra;
    if (plan != nullptr && plan->FloorList() != nullptr) {
        // The box keeps the order of the floor list, because UpdateView passes the row number on
        // as the floor index. With no floors the index stays -1 and nothing is drawn.
        TFloorList *floors = plan->FloorList();
        for (int i = 0; i < floors->Count(); ++i)
            FFloor->addItem(floors->GetItem(i)->Name());
        if (FFloor->count() > 0)
            FFloor->setCurrentIndex(0);
    }

    // The time bar spans the stored run: the plan's modelling time may have changed since.
    const int tmodel = FZoneMath != nullptr ? std::max(0, int(FZoneMath->ModelParams.Tmodel)) : 0;
    // Without a zone model the range is 0 to 0 and the slider can't move.
    FTime->setRange(0, tmodel);
    // UpdateView detects a new step by comparing it with this interval, so the two must start out
    // equal.
    FTime->setTickInterval(FStep->value());
    FTime->setPageStep(FStep->value());

    // A failure is kept as text instead of leaving the constructor: the form still opens and
    // UpdateView shows the reason.
    try {
        FVisionOFP = std::make_unique<TVisionOFP>(AModel, true, FZoneMath);
    } catch (const EQvError &e) {
        FErrorText = e.message();
    }

    // Connected last, so filling the boxes above starts no drawing before the drawer exists. The
    // first picture comes with the resize event Qt sends when the widget is first shown.
    connect(FFloor, &QComboBox::currentIndexChanged, this, [this] { FormResize(); });
    connect(FParam, &QComboBox::currentIndexChanged, this, [this] { FormResize(); });
    connect(FStep, &QSpinBox::valueChanged, this, [this] { FormResize(); });
    connect(FBW, &QCheckBox::toggled, this, [this] { FormResize(); });
    connect(FTime, &QSlider::valueChanged, this, [this] { FormResize(); });
    connect(FSaveAs, &QAction::triggered, this, [this] { acSaveAsExecute(); });
}

TXQParameter TVisionOFPForm::GetParam() const
{
    return TXQParameter(FParam->currentData().toInt());
}

void TVisionOFPForm::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    FormResize();
}

void TVisionOFPForm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // Only a separate window is centred; as a page inside another window its place belongs to the
    // layout. A 500 x 400 form over an 800 x 600 parent at (100, 100) moves to (250, 200).
    if (parentWidget() != nullptr && isWindow())
        move(parentWidget()->geometry().center() - rect().center());
}

void TVisionOFPForm::FormResize()
{
    UpdateView();
}

void TVisionOFPForm::UpdateView()
{
    // A step of zero would make the remainder below a division by zero.
    const int step = FStep->value();
    if (step <= 0)
        return;
    // Only a new step pulls the time down to a multiple of it: at 47 s a step of 10 gives 47 - 7 =
    // 40. Otherwise the slider may rest on any second. Its signals are blocked because setValue
    // would call this method again.
    if (step != FTime->tickInterval()) {
        FTime->setTickInterval(step);
        FTime->setPageStep(step);
        const QSignalBlocker block(FTime);
        FTime->setValue(FTime->value() - FTime->value() % step);
    }
    FTimeLabel->setText(QString::number(FTime->value()));

    if (!FVisionOFP) {
        // The null picture makes SaveImage refuse, so an earlier image can't be saved while the
        // error is shown.
        FPicture = QImage();
        FView->setPixmap(QPixmap());
        FView->setWordWrap(true);
        FView->setText(FErrorText);
        return;
    }
    if (FFloor->currentIndex() < 0)
        return;
    // The drawing is 10 pixels smaller each way and placed at (5, 5), which leaves a white margin
    // of 5 on every side: a 500 x 300 label gets a 490 x 290 drawing. A label of 10 pixels or less
    // would leave no drawing area, so the last picture stays.
    const QSize size = FView->size();
    if (size.width() <= 10 || size.height() <= 10)
        return;
    QImage bitmap(size - QSize(10, 10), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::white);
    FVisionOFP->DrawTo(bitmap, GetParam(), FBW->isChecked(), FTime->value(), FFloor->currentIndex());
    FPicture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    FPicture.fill(Qt::white);
    {
        QPainter p(&FPicture);
        p.drawImage(5, 5, bitmap);
    }
    FView->setPixmap(QPixmap::fromImage(FPicture));
}

void TVisionOFPForm::SaveImage(const QString &AFileName) const
{
    if (FPicture.isNull())
        throw EQvError(QStringLiteral("Нет изображения для сохранения."));
    // Qt lists its formats in lower case, so "plan.PNG" has to become "png" before the lookup.
    const QByteArray format = QFileInfo(AFileName).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        throw EQvError(QStringLiteral("Неизвестный формат изображения: \"%1\".").arg(AFileName));
    // Formats without an alpha channel get an opaque picture. Written whole or not at all, the
    // system's reason in words.
    const QImage picture = FPicture.convertToFormat(QImage::Format_RGB32);
    WriteFileAtomically(
        AFileName,
        [&](QIODevice &ADevice) {
            QImageWriter writer(&ADevice, format);
            return writer.write(picture);
        },
        QStringLiteral("Не удалось сохранить изображение в файл \"%1\": %2"));
}

void TVisionOFPForm::acSaveAsExecute()
{
    TFileChoice choice;
    choice.Mode = TFileChoice::Save;
    choice.Caption = QStringLiteral("Сохранить изображение");
    choice.Filter = QStringLiteral("Рисунок PNG (*.png);;Рисунок BMP (*.bmp);;Рисунок JPEG (*.jpg *.jpeg)");
    // A cancelled dialog gives an empty list, which value(0) turns into an empty name.
    const QString file = UserPrompts().ChooseFiles(this, choice).value(0);
    if (file.isEmpty())
        return;
    // SaveImage reports by exception, which must not escape through Qt's event loop; a name
    // without an extension ends here too.
    try {
        SaveImage(file);
    } catch (const EQvError &e) {
        UserPrompts().Message(this, TPromptIcon::Critical, QStringLiteral("Ошибка"), e.message());
    }
}
