/*
 * Shows the drawing settings of a path network in two groups of controls, one for nodes and one
 * for path segments, and writes them back on request. The constructor only builds the controls;
 * Load must fill them before Save, which would otherwise store their initial values. Both choose
 * the target by the same rule: the network's own DrawingSets if it has them, else the shared
 * DrawingSets(). Fonts have no control that holds them, so they wait in FNodeFont and FAreaFont
 * between Load and Save. Save reads the controls without checking them, which is the task of
 * CheckInput beforehand.
 */
#include "shell/ui/props/u_YvParamsFrame.h"

#include "base/u_ScopeGuards.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/u_YV_DrawingSets.h"
#include "base/ui/u_FontPrmDlg.h"
#include "plan/u_YV_PipeLine.h"
#include "shell/ui/settings/u_SettingsWidgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

TfrYvParamsFrame::TfrYvParamsFrame(QWidget *parent) : QWidget(parent)
{
    auto *node = new QGroupBox(QStringLiteral(" Параметры узла "), this);
    auto *nodeForm = new QFormLayout(node);
    ShUz = NewSpin(node, QStringLiteral("ShUz"), 0, 20);
    DoNum = NewSpin(node, QStringLiteral("DoNum"), 3, 20);
    ENodeSize = NewSpin(node, QStringLiteral("ENodeSize"), 3, 20);
    nodeForm->addRow(QStringLiteral("Диаметр узла (пикселей):"), ShUz);
    nodeForm->addRow(QStringLiteral("Расстояние до номера (пикселей):"), DoNum);
    nodeForm->addRow(QStringLiteral("Диаметр узла ВХОД/ВЫХОД (пикселей):"), ENodeSize);
    // FontRow also sets NodeFontLabel, which is assigned nowhere else here, so this row must exist
    // before Load shows a font on the label.
    nodeForm->addRow(FontRow(node, "NodeFontButton", QStringLiteral("Шрифт для подписи"), NodeFontLabel,
                             FNodeFont, QStringLiteral("Изменить шрифт для подписи")));
    ShowNumChl = NewCheck(node, "ShowNumChl", QStringLiteral("Отображать количество людей"));
    DefaultNodeNum = NewCheck(node, "DefaultNodeNum", QStringLiteral("Номера всех узлов по умолчанию"));
    nodeForm->addRow(ShowNumChl);
    nodeForm->addRow(DefaultNodeNum);

    auto *area = new QGroupBox(QStringLiteral(" Параметры участка "), this);
    auto *areaForm = new QFormLayout(area);
    ShUch = NewSpin(area, QStringLiteral("ShUch"), 1, 15);
    areaForm->addRow(QStringLiteral("Ширина участка (пикселей):"), ShUch);
    // box is a reference to the member pointer, so assigning s.box in the loop sets ColorUch and
    // the others themselves. With a plain pointer the members would stay unset and Load would
    // crash on them.
    const struct {
        TColorBox *&box;
        const char *name;
        const char *caption;
        int tag;
    } shapes[] = {
        {ColorUch, "ColorUch", "Цвет горизонтального участка:", 1},
        {ColorDUch, "ColorDUch", "Цвет дверного проема:", 2},
        {ColorLDownUch, "ColorLDownUch", "Цвет лестницы/пандуса вниз:", 3},
        {ColorLUpUch, "ColorLUpUch", "Цвет лестницы/пандуса вверх:", 4},
    };
    for (const auto &s : shapes) {
        s.box = new TColorBox(area);
        s.box->setObjectName(QLatin1String(s.name));
        s.box->setProperty("tag", s.tag);
        areaForm->addRow(QString::fromUtf8(s.caption), s.box);
    }
    areaForm->addRow(FontRow(area, "AreaFontButton", QStringLiteral("Шрифт для подписи"), AreaFontLabel,
                             FAreaFont, QStringLiteral("Изменить шрифт для подписи")));
    Str_v = NewCheck(area, "Str_v", QStringLiteral("Отображать стрелку"),
                     QStringLiteral("Отображать стрелку на участках"));
    areaForm->addRow(Str_v);
    Dl_str = NewSpin(area, QStringLiteral("Dl_str"), 7, 25);
    Angle = NewSpin(area, QStringLiteral("angle_str"), 30, 90);
    areaForm->addRow(QStringLiteral("Длина стрелки (пикселей)"), Dl_str);
    areaForm->addRow(QStringLiteral("Угол "), Angle);
    QuestionMark =
        NewCheck(area, "QuestionMark", QStringLiteral("Показывать знак вопроса"),
                 QStringLiteral("Показывать знак вопроса при отсутствии достаточных исходных данных"));
    MarkAreaVisible = NewCheck(area, "MarkAreaVisible", QStringLiteral("Отображать подпись"),
                               QStringLiteral("Отображать подписи для участков"));
    areaForm->addRow(QuestionMark);
    areaForm->addRow(MarkAreaVisible);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(node, 1, Qt::AlignTop);
    layout->addWidget(area, 1, Qt::AlignTop);

    // clicked comes from the user and not from setChecked, which is why Load has to call
    // UpdateArrowEnabling itself.
    connect(Str_v, &QCheckBox::clicked, this, [this] { UpdateArrowEnabling(); });
    connect(QuestionMark, &QCheckBox::clicked, this, [this] { UpdateArrowEnabling(); });
    // For the same reason Load can clear this box without bringing up the warning.
    connect(DefaultNodeNum, &QCheckBox::clicked, this, [this] {
        UserPrompts().Message(
            window(), TPromptIcon::Information, QvApplicationTitle(),
            QStringLiteral(
                "Внимание, все номера узлов, введенные вручную, будут заменены номерами по умолчанию."));
    });
}

// Disabling only blocks input: Save still stores length and angle, so they are kept while the
// arrow is switched off.
void TfrYvParamsFrame::UpdateArrowEnabling()
{
    Dl_str->setEnabled(Str_v->isChecked());
    Angle->setEnabled(Str_v->isChecked());
}

void TfrYvParamsFrame::Load(TPipeLine *APipeLine)
{
    // The pointer is kept for Save and not owned, so the network must live until then. Null is
    // allowed and means that the shared settings are edited.
    FPipeLine = APipeLine;
    const TYV_DrawingSets &sets =
        FPipeLine && FPipeLine->DrawingSets ? *FPipeLine->DrawingSets : DrawingSets();
    // A spin box pulls a value into its own range, so a stored diameter of 25 shows as 20, and
    // Save would then write 20.
    ShUz->setValue(sets.ShUz);
    DoNum->setValue(sets.DoNum);
    ENodeSize->setValue(sets.ENodeSize);
    FNodeFont = sets.MarkNodeFont;
    ShowFontOnLabel(NodeFontLabel, FNodeFont);
    ShowNumChl->setChecked(sets.ShowNumChl);
    // This is a command for the next Save and not a stored setting, so it starts unchecked on each
    // load.
    DefaultNodeNum->setChecked(false);
    ShUch->setValue(sets.ShUch);
    ColorUch->SetColor(sets.ColorUch);
    ColorDUch->SetColor(sets.ColorDUch);
    ColorLDownUch->SetColor(sets.ColorLDownUch);
    ColorLUpUch->SetColor(sets.ColorLUpUch);
    FAreaFont = sets.MarkAreaFont;
    ShowFontOnLabel(AreaFontLabel, FAreaFont);
    Str_v->setChecked(sets.Str_v);
    Dl_str->setValue(sets.Dl_str);
    // The spin box holds whole numbers, so the angle is shown a hundred times larger: 0.45 becomes
    // 45. Rounding matters, because 0.57 * 100 in doubles is slightly below 57 and a bare int()
    // would give 56.
    Angle->setValue(int(std::lround(sets.angle_str * 100)));
    QuestionMark->setChecked(sets.QuestionMark);
    MarkAreaVisible->setChecked(sets.MarkAreaVisible);
    UpdateArrowEnabling();
}

bool TfrYvParamsFrame::CheckInput() const
{
    // The captions repeat the form labels without their colon, so a message names the field as the
    // user sees it.
    return CheckNumberFields({
        {ShUz, QStringLiteral("Диаметр узла (пикселей)")},
        {DoNum, QStringLiteral("Расстояние до номера (пикселей)")},
        {ENodeSize, QStringLiteral("Диаметр узла ВХОД/ВЫХОД (пикселей)")},
        {ShUch, QStringLiteral("Ширина участка (пикселей)")},
        {Dl_str, QStringLiteral("Длина стрелки (пикселей)")},
        {Angle, QStringLiteral("Угол")},
    });
}

void TfrYvParamsFrame::Save()
{
    // A reference, not a copy: the assignments below change the settings object itself. The choice
    // must match the one in Load, or values read from one object would end up in another.
    TYV_DrawingSets &sets = FPipeLine && FPipeLine->DrawingSets ? *FPipeLine->DrawingSets : DrawingSets();
    sets.ShUz = ShUz->value();
    sets.DoNum = DoNum->value();
    sets.ENodeSize = ENodeSize->value();
    sets.MarkNodeFont = FNodeFont;
    sets.ShowNumChl = ShowNumChl->isChecked();
    sets.ShUch = ShUch->value();
    sets.ColorUch = ColorUch->Color();
    sets.ColorDUch = ColorDUch->Color();
    sets.ColorLDownUch = ColorLDownUch->Color();
    sets.ColorLUpUch = ColorLUpUch->Color();
    sets.MarkAreaFont = FAreaFont;
    sets.Str_v = Str_v->isChecked();
    sets.Dl_str = Dl_str->value();
    // The reverse of Load, 57 giving 0.57. The divisor has to be 100.0, since whole-number
    // division would turn each angle from 30 to 90 into 0.
    sets.angle_str = Angle->value() / 100.0;
    sets.QuestionMark = QuestionMark->isChecked();
    sets.MarkAreaVisible = MarkAreaVisible->isChecked();
    // Renaming needs a network; when only the shared settings are edited there are no nodes, and
    // the check mark has no effect.
    if (DefaultNodeNum->isChecked() && FPipeLine) {
        // One undo step for the whole renaming, and the project has changed.
        TUndoChangeScope change(*FPipeLine, FPipeLine);
        FPipeLine->SetDefaultNodeNum();
        change.End();
        FPipeLine->SetNeedSave(true);
    }
}
