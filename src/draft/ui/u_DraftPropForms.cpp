/*
 * Builds the read-only property windows of a survey draft: one for an item, one for a list of
 * comments and one for the whole project. Free functions first turn model values into caption and
 * value texts, and the dialogs lay these out in rows, lists and group boxes. Buttons and double
 * clicks in the item and project windows lead to ShowDraftComments, whose window sorts comments
 * into tabs by type and opens media files through the model's project temp folder. The windows
 * hold plain pointers into the model and don't copy its items or lists, so the model's content
 * must stay in place while a window is up.
 */
#include "draft/ui/u_DraftPropForms.h"

#include "base/u_UserPrompts.h"
#include "draft/u_DraftDictionary.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString DraftYesNo(bool AValue)
{
    return AValue ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// A value outside the four directions falls through the switch and gives an empty text, so the row
// is still shown but with a blank value. With no default branch, compilers that check enum
// switches can point out a direction added later.
QString DraftDirectionText(TArrowDirection ADirection)
{
    switch (ADirection) {
    case drLeft:
        return QStringLiteral("Влево");
    case drRight:
        return QStringLiteral("Вправо");
    case drDown:
        return QStringLiteral("Вниз");
    case drUp:
        return QStringLiteral("Вверх");
    }
    return {};
}

// Takes a time as a fraction of a day and drops whole days: 0.375 * 24 * 60 = 540 minutes gives
// "09:00", and 1.375 gives the same. Negative input counts as 0. The outer modulo is needed
// because rounding can reach a full day: 0.9999 is 1439.856 minutes, rounds to 1440 and becomes
// "00:00" instead of "24:00".
QString DraftDayTime(double ADays)
{
    const int minutes = int(std::lround(std::fmod(std::max(0.0, ADays), 1.0) * 24 * 60)) % (24 * 60);
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A row of a property window: caption at the left, the read-only value stretching to the right.
QWidget *DraftParamRow(QWidget *AParent, const QString &ACaption, const QString &AValue)
{
    auto *row = new QWidget(AParent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *label = new QLabel(ACaption, row);
    // The fixed caption width makes the value fields of successive rows start at the same x, since
    // each row has a layout of its own.
    label->setFixedWidth(142);
    auto *edit = new QLineEdit(AValue, row);
    edit->setReadOnly(true);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    return row;
}

// Indexed by tab number. The first four positions must match the numeric values of the comment
// types, because the viewer compares int(CommentType()) with the tab index; the fifth is the
// combined media tab. Reordering the captions alone would put comments under the wrong heading.
const char *const DraftTabCaptions[] = {"Текст", "Аудио ", "Фото ", "Видео", "Медиа"};

} // namespace

// Formats with six decimals and then strips the padding: 2.5 goes "2.500000" to "2.5", and 100
// goes "100.000000" to "100." to "100". The point stops the loop, so the zeros of a whole number
// survive. A tiny negative such as -0.0000001 shrinks to "-0" and is returned as "0".
QString FormatDraftNumber(double AValue)
{
    QString text = QString::number(AValue, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Finds the concrete class by trying dynamic_cast in turn, and the first match supplies the rows.
// A class derived from one listed here would have to be tested before its base, or it would get
// the base's rows. An item that matches none of the branches still gets the row with its type
// name. Coded fields are turned into text through TDraftDictionary, and measurements through
// FormatDraftNumber.
QList<QPair<QString, QString>> DraftItemPropRows(const TDraftItem &AItem)
{
    QList<QPair<QString, QString>> rows;
    // Captions are narrow literals decoded as UTF-8, so this source has to be compiled with a
    // UTF-8 execution character set for the Cyrillic text to come out right.
    const auto add = [&rows](const char *ACaption, const QString &AValue) {
        rows.append({QString::fromUtf8(ACaption), AValue});
    };
    const auto num = [](double AValue) { return FormatDraftNumber(AValue); };
    add("Тип элемента", TDraftModel::GetNameItemType(int(AItem.ItemType())));
    if (const auto *man = dynamic_cast<const TDraftItemMan *>(&AItem)) {
        add("Количество", QString::number(man->Count));
        add("Проекция", TDraftDictionary::GetValueName(QStringLiteral("MANPROJECTION"), man->Projection));
        add("Тип мобильности", TDraftDictionary::GetValueName(QStringLiteral("MANMOBILITY"), man->Mobility));
        add("Посетители/Сотрудники",
            man->Staff ? QStringLiteral("Сотрудники") : QStringLiteral("Посетители"));
    } else if (const auto *comment = dynamic_cast<const TDraftItemComment *>(&AItem)) {
        add("Комментарий", comment->Comment);
    } else if (const auto *room = dynamic_cast<const TDraftItemRoom *>(&AItem)) {
        add("Высота", num(room->Height));
        add("Ширина", num(room->Width));
        add("Глубина", num(room->Depth));
        add("Название", TDraftDictionary::GetValueName(QStringLiteral("LISTROOM"), room->NameIndex));
    } else if (const auto *height = dynamic_cast<const TDraftItemHeight *>(&AItem)) {
        add("Высота", num(height->Height));
        add("Высота до", TDraftDictionary::GetValueName(QStringLiteral("HEIGHT"), height->HeightTo));
    } else if (const auto *stair = dynamic_cast<const TDraftItemStair *>(&AItem)) {
        add("Тип лестницы", TDraftDictionary::GetValueName(QStringLiteral("STAIR"), stair->TypeStair));
        add("Высота", num(stair->Height));
        add("Ширина", num(stair->Width));
        add("Направление", stair->Up ? QStringLiteral("Вверх") : QStringLiteral("Вниз"));
    } else if (const auto *door = dynamic_cast<const TDraftItemDoor *>(&AItem)) {
        add("Ширина", num(door->Width));
        add("Высота", num(door->Height));
        add("Направление", DraftDirectionText(door->Direction));
        add("Противопожарная", DraftYesNo(door->IsAntiFire));
        add("Полотно", num(door->Canvas));
        add("Толщина", num(door->Thickness));
    } else if (const auto *opening = dynamic_cast<const TDraftItemOpening *>(&AItem)) {
        add("Ширина", num(opening->Width));
        add("Высота", num(opening->Height));
        add("Длина", num(opening->Long));
        add("Высота от пола", num(opening->HeightFromFloor));
        add("Тип проема",
            opening->OpeningType == otWindow ? QStringLiteral("Окно") : QStringLiteral("Проем"));
    }
    return rows;
}

// The full-day flag wins over the two times, which are then ignored. Otherwise TimeFrom 0.375 and
// TimeTo 0.75 give "с 09:00 по 18:00".
QString DraftWorkingHoursText(const TWorkingHours &AHours)
{
    if (AHours.FullDay)
        return QStringLiteral("Круглосуточно");
    return QStringLiteral("с ") + DraftDayTime(AHours.TimeFrom) + QStringLiteral(" по ") +
           DraftDayTime(AHours.TimeTo);
}

// Judges by the last extension alone, in any letter case: "plan.v2.PDF" has the suffix "pdf" and
// passes, while "photo.jpg.exe" counts as "exe" and does not. A name without an extension has an
// empty suffix and is refused. The content of the file isn't looked at.
bool DraftIsOpenableMedia(const QString &AFileName)
{
    static const QStringList known = {
        // pictures
        QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("raw"),
        QStringLiteral("webp"), QStringLiteral("heic"),
        // sound
        QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("aac"), QStringLiteral("wma"),
        QStringLiteral("ogg"), QStringLiteral("m4a"), QStringLiteral("amr"), QStringLiteral("flac"),
        // video
        QStringLiteral("avi"), QStringLiteral("mov"), QStringLiteral("mkv"), QStringLiteral("mpeg"),
        QStringLiteral("mpg"), QStringLiteral("mp4"), QStringLiteral("flt"), QStringLiteral("wmv"),
        QStringLiteral("3gp"), QStringLiteral("webm"),
        // documents
        QStringLiteral("pdf"), QStringLiteral("txt")};
    return known.contains(QFileInfo(AFileName).suffix().toLower());
}

// ---- item window -------------------------------------------------------------------------------

TDraftItemPropForm::TDraftItemPropForm(QWidget *AOwner, TDraftModel *ADraftModel, TDraftItem *ADraftItem)
    : QDialog(AOwner), FDraftModel(ADraftModel), FDraftItem(ADraftItem)
{
    // The type name also serves as the prefix of the comment window's caption, which is built from
    // windowTitle() when the button is clicked. A null item is accepted and gives an untitled
    // window without rows.
    setWindowTitle(ADraftItem != nullptr ? TDraftModel::GetNameItemType(int(ADraftItem->ItemType()))
                                         : QString());
    auto *layout = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbProps"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row container follow the width of the viewport, so the value fields stretch with
    // the dialog; with the horizontal scroll bar off, a wider container would simply be cut.
    scroll->setWidgetResizable(true);
    auto *rows = new QWidget(scroll);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    if (ADraftItem != nullptr)
        for (const auto &[caption, value] : DraftItemPropRows(*ADraftItem))
            rowsLayout->addWidget(DraftParamRow(rows, caption, value));
    // The trailing stretch takes up the spare height, which keeps a short list of rows packed at
    // the top.
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    FComments = new QPushButton(QStringLiteral("Комментарии"), this);
    // The button stays disabled without an item, and the click handler below relies on this: it
    // dereferences FDraftItem with no check of its own.
    FComments->setEnabled(ADraftItem != nullptr && ADraftItem->Comments().Count() > 0);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(FComments);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(FComments, &QPushButton::clicked, this, [this] {
        ShowDraftComments(this, FDraftModel, &FDraftItem->Comments(),
                          windowTitle() + QStringLiteral(": Комментарии"));
    });
    resize(420, 320);
}

// The dialog is a local object, so it is destroyed as soon as RunModal returns, and nothing may
// keep a pointer to it.
void ShowDraftItemProps(QWidget *AOwner, TDraftModel *AModel, TDraftItem *AItem)
{
    TDraftItemPropForm form(AOwner, AModel, AItem);
    UserPrompts().RunModal(form);
}

// ---- comment window ----------------------------------------------------------------------------

TDraftCommentsViewerForm::TDraftCommentsViewerForm(QWidget *AOwner, TDraftModel *ADraftModel,
                                                   TDraftCommentList *ADraftComments)
    : QDialog(AOwner), FDraftModel(ADraftModel), FDraftComments(ADraftComments)
{
    auto *layout = new QVBoxLayout(this);
    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("tcCommentTypes"));
    const TIsCommentTypeArray &counts = ADraftComments->IsTypes();
    // The total for the fifth tab. It has to cover the same types for which IsMedia() is true,
    // because FillList chooses that tab's rows by IsMedia(); otherwise the number in the caption
    // and the length of the list would differ.
    const int media = counts[ctAudio] + counts[ctPhoto] + counts[ctVideo] + counts[ctMedia];
    int first = -1;
    for (int tab = 0; tab < 5; ++tab) {
        const int count = tab < 4 ? counts[size_t(tab)] : media;
        QString caption = QString::fromUtf8(DraftTabCaptions[tab]);
        // Tabs with comments show their number, and the first of them is remembered as the
        // starting tab. With no text comments, two audio and one photo, the captions read "Текст",
        // "Аудио (2)", "Фото (1)", "Видео" and "Медиа (3)", and the window starts on audio.
        // Trimming avoids a double space, as some captions end in one.
        if (count > 0) {
            caption = caption.trimmed() + QStringLiteral(" (%1)").arg(count);
            if (first < 0)
                first = tab;
        }
        FTabs->addTab(caption);
    }
    // With no comments at all, first is still -1 and the text tab is taken. The tab is set before
    // currentChanged is connected, because the handler calls FillList, which needs the list and
    // both buttons, and these don't exist yet.
    FTabs->setCurrentIndex(std::max(first, 0));
    layout->addWidget(FTabs);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbComments"));
    FList->setWordWrap(true);
    layout->addWidget(FList, 1);
    auto *buttons = new QHBoxLayout;
    FOpen = new QPushButton(QStringLiteral("Открыть"), this);
    FOpen->setToolTip(QStringLiteral("Открыть на просмотр программой по умолчанию"));
    FOpenAs = new QPushButton(QStringLiteral("Открыть с помощью..."), this);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(FOpen);
    buttons->addWidget(FOpenAs);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(FTabs, &QTabBar::currentChanged, this, [this] { FillList(); });
    // Opening applies to media comments alone, so both buttons follow the selected row.
    // SelectedComment gives null when no row is current, which disables them.
    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        const TDraftComment *comment = SelectedComment();
        const bool media = comment != nullptr && comment->IsMedia();
        FOpen->setEnabled(media);
        FOpenAs->setEnabled(media);
    });
    connect(FOpen, &QPushButton::clicked, this, [this] { OpenSelected(false); });
    connect(FOpenAs, &QPushButton::clicked, this, [this] { OpenSelected(true); });
    // A double click works whatever the state of the buttons, so it can arrive for a text comment
    // too; OpenSelected turns that down itself.
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(false); });
    // The starting tab was chosen before its signal was connected, so the first fill has to be
    // made by hand.
    FillList();
    resize(480, 360);
}

// CloseAll is called on the list without a null check, so the list must be non-null and must
// outlive the window.
TDraftCommentsViewerForm::~TDraftCommentsViewerForm()
{
    FDraftComments->CloseAll();
}

// Rebuilds the list for the current tab and keeps FShown parallel to it: row i of the list stands
// for FShown[i]. The widget is cleared before FShown, and below a comment goes into FShown before
// its row is added, so no row exists at any step without its entry, even if a selection signal
// arrives midway.
void TDraftCommentsViewerForm::FillList()
{
    FList->clear();
    FShown.clear();
    const int tab = FTabs->currentIndex();
    for (int i = 0; i < FDraftComments->Count(); ++i) {
        TDraftComment *comment = FDraftComments->Items(i);
        // The fifth tab gathers media comments of every kind, so a photo is listed both there and
        // in its own tab. The other tabs take an exact match of the type value.
        if (tab == 4 ? comment->IsMedia() : int(comment->CommentType()) == tab) {
            FShown.append(comment);
            FList->addItem(comment->DispName());
        }
    }
    // Starts with nothing selected. The buttons are disabled explicitly because the list sends no
    // currentRowChanged when its row is already -1.
    FList->setCurrentRow(-1);
    FOpen->setEnabled(false);
    FOpenAs->setEnabled(false);
}

// Maps the current row back to its comment through FShown; no selection (row -1) gives null.
TDraftComment *TDraftCommentsViewerForm::SelectedComment() const
{
    const int row = FList->currentRow();
    return row >= 0 && row < FShown.size() ? FShown[row] : nullptr;
}

// Returns true only if the comment's file was opened. No selection, a text comment or a missing
// model ends quietly with false; other failures are reported to the user, except for the program
// chooser case below.
bool TDraftCommentsViewerForm::OpenSelected(bool AOpenAs)
{
    TDraftComment *comment = SelectedComment();
    if (comment == nullptr || !comment->IsMedia() || FDraftModel == nullptr)
        return false;
    // Only known media types go to the desktop: a draft must not start a program it brought.
    const bool known = DraftIsOpenableMedia(comment->Value());
    // The order of the test matters: for an unknown type the condition stops at known, and Open is
    // not called.
    if (known && comment->Open(FDraftModel->TempPathProj(), AOpenAs, this))
        return true;
    // The program chooser has told why nothing started, or the user cancelled it.
    if (known && AOpenAs && !comment->MediaFile(FDraftModel->TempPathProj()).isEmpty())
        return false;
    // Reached for an unknown type, or for a known one that failed to open by default program or
    // has no media file. The two cases get different texts, so the user can tell a refused type
    // from a failed opening.
    const QString text =
        known ? QStringLiteral("Не удалось открыть файл \"%1\"").arg(comment->DispName())
              : QStringLiteral("Файлы этого типа не открываются: \"%1\"").arg(comment->DispName());
    // A handler in OnMessage takes the place of the warning box, which lets a caller receive the
    // text without a modal prompt.
    if (OnMessage)
        OnMessage(text);
    else
        UserPrompts().Message(this, TPromptIcon::Warning, windowTitle(), text);
    return false;
}

// A null list opens no window at all, which the form depends on since it dereferences the list in
// its constructor and destructor. The caption is set before the modal run because OpenSelected
// uses windowTitle() as the title of its warnings.
void ShowDraftComments(QWidget *AOwner, TDraftModel *AModel, TDraftCommentList *AComments,
                       const QString &ACaption)
{
    if (AComments == nullptr)
        return;
    TDraftCommentsViewerForm form(AOwner, AModel, AComments);
    form.setWindowTitle(ACaption);
    UserPrompts().RunModal(form);
}

// ---- project window ----------------------------------------------------------------------------

TDraftInfoControl::TDraftInfoControl(QWidget *AOwner, TDraftModel *ADraftModel, TDraftInfo *ADraftInfo,
                                     const QString &ACaption, const QString &ADict)
    : QWidget(AOwner)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(ACaption, this);
    outer->addWidget(box);
    auto *layout = new QHBoxLayout(box);
    // ADict names the dictionary in which the info's ID is looked up, so the field shows the
    // value's name and not its number.
    FEdit = new QLineEdit(TDraftDictionary::GetValueName(ADict, ADraftInfo->ID()), box);
    FEdit->setReadOnly(true);
    FButton = new QPushButton(QStringLiteral("Комментарии"), box);
    FButton->setFixedSize(80, 25);
    FButton->setEnabled(ADraftInfo->Comments().Count() > 0);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FButton);
    // The handler keeps the raw model and info pointers together with its own copy of the caption,
    // so both objects must outlive this control.
    connect(FButton, &QPushButton::clicked, this, [this, ADraftModel, ADraftInfo, ACaption] {
        ShowDraftComments(this, ADraftModel, &ADraftInfo->Comments(),
                          ACaption + QStringLiteral(": Комментарии"));
    });
}

// Lays out the list and button shared by the floor and construction lists. The list is left empty:
// the derived constructors fill it, and their SelectedComments tells the handlers here which
// comments belong to the current row.
TDraftInfoListCustomControl::TDraftInfoListCustomControl(QWidget *AOwner, TDraftModel *ADraftModel,
                                                         const QString &ACaption)
    : QWidget(AOwner), FDraftModel(ADraftModel), FCaption(ACaption)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(ACaption, this);
    box->setMinimumHeight(150);
    outer->addWidget(box);
    auto *layout = new QHBoxLayout(box);
    FList = new QListWidget(box);
    FButton = new QPushButton(QStringLiteral("Комментарии"), box);
    FButton->setFixedSize(80, 25);
    // Nothing is selected at first; the handler below enables the button once a row with at least
    // one comment becomes current.
    FButton->setEnabled(false);
    layout->addWidget(FList, 1);
    layout->addWidget(FButton, 0, Qt::AlignTop);
    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        const TDraftCommentList *comments = SelectedComments();
        FButton->setEnabled(comments != nullptr && comments->Count() > 0);
    });
    // A double click follows the button's state, so a row without comments doesn't open an empty
    // window.
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] {
        if (FButton->isEnabled())
            ShowComments();
    });
    connect(FButton, &QPushButton::clicked, this, [this] { ShowComments(); });
}

// The window's caption joins the group, the row and the word for comments, for instance "Этажи: ",
// the floor's name and ": Комментарии". If SelectedComments gives null, ShowDraftComments does
// nothing.
void TDraftInfoListCustomControl::ShowComments()
{
    QListWidgetItem *item = FList->currentItem();
    if (item == nullptr)
        return;
    ShowDraftComments(this, FDraftModel, SelectedComments(),
                      FCaption + QStringLiteral(": ") + item->text() + QStringLiteral(": Комментарии"));
}

TDraftInfoListControl::TDraftInfoListControl(QWidget *AOwner, TDraftModel *ADraftModel, TDraftInfoList *AList,
                                             const QString &ACaption, const QString &ADict)
    : TDraftInfoListCustomControl(AOwner, ADraftModel, ACaption), FDraftInfoList(AList)
{
    // Adds one row per entry in list order, without skipping or sorting, because SelectedComments
    // uses the row number as the index into the same list.
    for (const auto &info : *AList)
        FList->addItem(TDraftDictionary::GetValueName(ADict, info->ID()));
    FList->setCurrentRow(-1);
}

// The row is checked by AllowIndex before the lookup. A refused row gives null, which the base
// class turns into a disabled button.
TDraftCommentList *TDraftInfoListControl::SelectedComments() const
{
    const int row = FList->currentRow();
    return FDraftInfoList->AllowIndex(row) ? &FDraftInfoList->Items(row)->Comments() : nullptr;
}

TDraftFloorListControl::TDraftFloorListControl(QWidget *AOwner, TDraftModel *ADraftModel,
                                               TDraftFloorList *AList, const QString &ACaption)
    : TDraftInfoListCustomControl(AOwner, ADraftModel, ACaption), FDraftFloorList(AList)
{
    // As with the info list, rows must stay in the order of the floors, since the row number is
    // the index used by SelectedComments.
    for (const auto &floor : *AList)
        FList->addItem(floor->DispName());
    FList->setCurrentRow(-1);
}

// Reads the floor list at the time of the call, so floors added or removed while the control
// exists would shift rows against their comments.
TDraftCommentList *TDraftFloorListControl::SelectedComments() const
{
    const int row = FList->currentRow();
    return FDraftFloorList->AllowIndex(row) ? &FDraftFloorList->Items(row)->Comments() : nullptr;
}

// Stacks fixed fields for name, address and hours above a scrolling area, which holds the floors,
// the constructions and one box per survey fact. The model is dereferenced throughout and must not
// be null.
TDraftProjectPropForm::TDraftProjectPropForm(QWidget *AOwner, TDraftModel *ADraftModel)
    : QDialog(AOwner), FDraftModel(ADraftModel)
{
    setWindowTitle(QStringLiteral("Свойства проекта"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const auto field = [this, form](const QString &ACaption, const QString &AValue) {
        auto *edit = new QLineEdit(AValue, this);
        edit->setReadOnly(true);
        form->addRow(ACaption, edit);
    };
    field(QStringLiteral("Имя:"), ADraftModel->Name);
    field(QStringLiteral("Адрес:"), ADraftModel->Address);
    field(QStringLiteral("Рабочие часы:"), DraftWorkingHoursText(ADraftModel->WorkingHours));
    layout->addLayout(form);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbProps"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *groups = new QWidget(scroll);
    auto *groupsLayout = new QVBoxLayout(groups);
    groupsLayout->addWidget(
        new TDraftFloorListControl(groups, ADraftModel, &ADraftModel->Floors(), QStringLiteral("Этажи")));
    groupsLayout->addWidget(new TDraftInfoListControl(groups, ADraftModel, &ADraftModel->Constructions(),
                                                      QStringLiteral("Типы конструкций"),
                                                      QStringLiteral("Constructions")));
    // Creates one box per fact in index order. The fact's key normally doubles as the name of its
    // dictionary; fire spacing is the exception and takes the dictionary name set here.
    for (int fact = 0; fact < DraftFactCount; ++fact) {
        QString dict = DraftFactKey(fact);
        if (fact == dfFireSpacing)
            dict = QStringLiteral("fireSpacing");
        groupsLayout->addWidget(new TDraftInfoControl(groups, ADraftModel, &ADraftModel->Fact(fact),
                                                      DraftFactCaption(fact), dict));
    }
    groupsLayout->addStretch(1);
    scroll->setWidget(groups);
    layout->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    auto *comments = new QPushButton(QStringLiteral("Комментарии"), this);
    // This button covers the comments attached to the project itself; those of floors,
    // constructions and facts are reached through the buttons in their own groups.
    comments->setEnabled(ADraftModel->Comments().Count() > 0);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(comments);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(comments, &QPushButton::clicked, this, [this] {
        ShowDraftComments(this, FDraftModel, &FDraftModel->Comments(),
                          QStringLiteral("Комментарии к проекту"));
    });
    resize(520, 600);
}
