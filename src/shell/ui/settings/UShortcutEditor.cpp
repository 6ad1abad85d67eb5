/*
 * Turns the commands of a menu tree into an editable list of shortcuts and converts between Qt key
 * sequences and 16-bit stored codes. Execute walks the menu and fills two parallel stores, the
 * list widget and FRows, where the same index must mean the same command. A double click opens the
 * small dialog, and its result goes through ChangeRow, which touches only these two stores. The
 * menu's actions get their new keys in Save, together with the settings file. LoadShortCuts is the
 * separate way back, from an INI file to the actions, and needs no editor object.
 */
#include "shell/ui/settings/UShortcutEditor.h"

#include "base/u_GlobalState.h"
#include "base/u_IniFile.h"
#include "base/u_UserPrompts.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

namespace {

constexpr int kShift = 0x2000;
constexpr int kCtrl = 0x4000;
constexpr int kAlt = 0x8000;

// Virtual keys of the stored form and their Qt keys (letters and digits share their codes).
const std::map<int, int> &VirtualKeys()
{
    // Built on the first call and shared afterwards; both conversion functions rely on it. Each Qt
    // key occurs under one code only, so the reverse search has a single answer. Keep it so when
    // adding keys.
    static const std::map<int, int> keys = [] {
        std::map<int, int> m{
            {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},          {0x0D, Qt::Key_Return},
            {0x13, Qt::Key_Pause},     {0x1B, Qt::Key_Escape},       {0x20, Qt::Key_Space},
            {0x21, Qt::Key_PageUp},    {0x22, Qt::Key_PageDown},     {0x23, Qt::Key_End},
            {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},         {0x26, Qt::Key_Up},
            {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},         {0x2C, Qt::Key_Print},
            {0x2D, Qt::Key_Insert},    {0x2E, Qt::Key_Delete},       {0x6A, Qt::Key_Asterisk},
            {0x6B, Qt::Key_Plus},      {0x6F, Qt::Key_Slash},        {0xBA, Qt::Key_Semicolon},
            {0xBB, Qt::Key_Equal},     {0xBC, Qt::Key_Comma},        {0xBD, Qt::Key_Minus},
            {0xBE, Qt::Key_Period},    {0xC0, Qt::Key_QuoteLeft},    {0xDB, Qt::Key_BracketLeft},
            {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
        };
        for (int c = '0'; c <= '9'; ++c)
            m[c] = Qt::Key_0 + (c - '0');
        for (int c = 'A'; c <= 'Z'; ++c)
            m[c] = Qt::Key_A + (c - 'A');
        // Codes 0x70 to 0x87 become F1 to F24; for example 0x74 is 0x70 + 4 and gives F5.
        for (int i = 0; i < 24; ++i)
            m[0x70 + i] = Qt::Key_F1 + i;
        return m;
    }();
    return keys;
}

// Draws a row: the path on the left, the shortcut right-aligned, a silver line at the bottom.
class TShortcutRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QString keys = o.text.section(QLatin1Char('\t'), 1);
        o.text = o.text.section(QLatin1Char('\t'), 0, 0);
        QStyledItemDelegate::paint(p, o, index);
        // The painter is shared by all rows, so the pen set below must not leak into the next one.
        p->save();
        p->setPen(
            o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // The right edge is pulled in by 9 pixels to keep the keys off the border of the list.
        p->drawText(o.rect.adjusted(0, 0, -9, 0), Qt::AlignRight | Qt::AlignVCenter, keys);
        p->setPen(QColor(0xC0, 0xC0, 0xC0));
        p->drawLine(o.rect.left(), o.rect.bottom(), o.rect.right(), o.rect.bottom());
        p->restore();
    }
};

// The tab is the separator between path and keys: paint and ChangeRow split the text at the first
// one. The tab is written even when the code is 0 or gives no key, with nothing after it.
QString RowText(const QString &path, int code)
{
    const auto keys = KeySequenceFromShortCut(code);
    return path + QLatin1Char('\t') + (keys ? keys->toString(QKeySequence::NativeText) : QString());
}

} // namespace

// Searches the table by value, since it is ordered by stored code, then adds the modifier bits.
// Ctrl+S finds 0x53 and becomes 0x53 | 0x4000 = 0x4053.
std::optional<int> ShortCutFromKeySequence(const QKeySequence &keys)
{
    if (keys.isEmpty())
        return 0;
    const QKeyCombination c = keys[0];
    int vk = -1;
    for (const auto &[code, key] : VirtualKeys())
        if (key == int(c.key()))
            vk = code;
    // The numeric pad's Enter is such a key: Qt reports it as Key_Enter, while the table holds
    // only Key_Return.
    if (vk < 0)
        return std::nullopt;
    const Qt::KeyboardModifiers mods = c.keyboardModifiers();
    // A modifier without a bit in the code, such as Meta, refuses the whole combination instead of
    // being dropped silently. The keypad flag is let through but not stored, so it is gone after a
    // round trip.
    if (mods & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier))
        return std::nullopt;
    int code = vk;
    if (mods & Qt::ShiftModifier)
        code |= kShift;
    if (mods & Qt::ControlModifier)
        code |= kCtrl;
    if (mods & Qt::AltModifier)
        code |= kAlt;
    return code;
}

// The inverse of ShortCutFromKeySequence. For 0xC070 the low byte 0x70 gives F1 and the bits
// 0x4000 and 0x8000 add Ctrl and Alt.
std::optional<QKeySequence> KeySequenceFromShortCut(int code)
{
    if (code == 0)
        return QKeySequence();
    // 0x1F00 covers bits 8 to 12, which lie between the key byte and the three modifier bits and
    // have no meaning here.
    if (code < 0 || code > 0xFFFF || (code & 0x1F00))
        return std::nullopt;
    // A code of modifiers alone, such as 0x4000, ends here as well: its low byte is 0, which the
    // table does not hold.
    const auto it = VirtualKeys().find(code & 0xFF);
    if (it == VirtualKeys().end())
        return std::nullopt;
    Qt::KeyboardModifiers mods;
    if (code & kShift)
        mods |= Qt::ShiftModifier;
    if (code & kCtrl)
        mods |= Qt::ControlModifier;
    if (code & kAlt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(it->second)));
}

// ---- TfrmShortcutChange ----

TfrmShortcutChange::TfrmShortcutChange(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Изменить гор. кл."));
    auto *box = new QGroupBox(QStringLiteral(" Назанчить сочетание "), this);
    HotKey = new QKeySequenceEdit(box);
    HotKey->setObjectName(QStringLiteral("HotKey"));
    auto *none = new QToolButton(box);
    none->setObjectName(QStringLiteral("SpeedButton1"));
    none->setText(QStringLiteral("Нет"));
    none->setAutoRaise(true);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(HotKey, 1);
    boxLayout->addWidget(none);
    auto *ok = new QPushButton(QStringLiteral("Принять"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отменить"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // An emptied field reads as code 0, which is how a command is left without a shortcut.
    connect(none, &QToolButton::clicked, HotKey, &QKeySequenceEdit::clear);
}

int TfrmShortcutChange::ShortCut() const
{
    return ShortCutFromKeySequence(HotKey->keySequence()).value_or(0);
}

void TfrmShortcutChange::SetShortCut(int code)
{
    HotKey->setKeySequence(KeySequenceFromShortCut(code).value_or(QKeySequence()));
}

void TfrmShortcutChange::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Lets the user press the new combination at once, without clicking into the field first.
    HotKey->setFocus();
}

// ---- TShortcutEditor ----

const QStringList &TShortcutEditor::ExcludedNames()
{
    // Compared with object names, not captions. AddMenuItems skips a submenu named here with
    // everything below it, whereas loading stored shortcuts does not consult this list.
    static const QStringList names{
        QStringLiteral("NSMB"),         QStringLiteral("NLayerSel"), QStringLiteral("TBFillingTypeMap"),
        QStringLiteral("NLayerParams"), QStringLiteral("TBLang"),    QStringLiteral("N002"),
        QStringLiteral("N003"),         QStringLiteral("N004"),      QStringLiteral("N005"),
        QStringLiteral("N006"),         QStringLiteral("N007"),      QStringLiteral("NFillMap"),
    };
    return names;
}

QString TShortcutEditor::ItemPath(const QStringList &captions)
{
    QStringList parts;
    for (QString caption : captions) {
        // Only the first ampersand goes, so "&Open" becomes "Open" and an escaped "Save && Exit"
        // becomes "Save & Exit".
        const qsizetype amp = caption.indexOf(QLatin1Char('&'));
        if (amp >= 0)
            caption.remove(amp, 1);
        if (!caption.isEmpty())
            parts << caption;
    }
    return parts.join(QStringLiteral(" -> "));
}

TShortcutEditor::TShortcutEditor(QListWidget *AList) : List(AList)
{
    List->clear();
    // The list is the delegate's parent and so deletes it.
    List->setItemDelegate(new TShortcutRowDelegate(List));
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { ListDblClick(); });
}

TShortcutEditor::~TShortcutEditor() = default;

void TShortcutEditor::Execute(QWidget *MainMenu, const QString &IniFile, const QString &Section)
{
    fMainMenu = MainMenu;
    fIniFile = IniFile;
    fSection = Section;
    // Both stores are emptied together, so a repeated call starts afresh. With a null menu they
    // stay empty and Save has nothing to write.
    List->clear();
    FRows.clear();
    if (MainMenu)
        AddMenuItems(MainMenu, {});
}

// Goes depth first and passes the captions by value, so sibling branches do not see each other's
// path. A submenu's own item gives no row, only a part of the path of its commands.
void TShortcutEditor::AddMenuItems(QWidget *menu, QStringList captions)
{
    for (QAction *item : menu->actions()) {
        if (item->isSeparator() || ExcludedNames().contains(item->objectName()))
            continue;
        QStringList path = captions;
        path << item->text();
        if (QMenu *sub = item->menu()) {
            AddMenuItems(sub, path);
            continue;
        }
        const int code = ShortCutFromKeySequence(item->shortcut()).value_or(0);
        // These two appends belong together: a row index of the widget is used directly as an
        // index into FRows.
        FRows.push_back({code, item});
        List->addItem(RowText(ItemPath(path), code));
    }
}

namespace {
// Visits submenu items too, both for their own entry and for their children. A stored 0 is a valid
// value and clears the item's shortcut, so a key the user removed stays removed.
void LoadItemShortCuts(QWidget *menu, const TIniFile &ini, const QString &section)
{
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            continue;
        // The object name is the key in the section, so an unnamed item has nothing to look up.
        if (!item->objectName().isEmpty()) {
            const QString stored = ini.ReadString(section, item->objectName(), QString());
            int code = 0;
            // Only a value that names a key replaces the item's own: a damaged entry must not
            // leave a command without its key.
            if (TryStrToIntIni(stored, code))
                if (const auto keys = KeySequenceFromShortCut(code))
                    item->setShortcut(*keys);
        }
        if (QMenu *sub = item->menu())
            LoadItemShortCuts(sub, ini, section);
    }
}
} // namespace

void TShortcutEditor::LoadShortCuts(QWidget *MainMenu, const QString &IniFile, const QString &Section)
{
    if (!MainMenu)
        return;
    const TIniFile ini(IniFile);
    LoadItemShortCuts(MainMenu, ini, Section);
}

void TShortcutEditor::Save()
{
    // Before Execute has listed a menu there is no section to write to either.
    if (FRows.empty())
        return;
    TIniFile &ini = *GlobalState().ini;
    ini.BeginUpdate();
    for (const TTempShortCut &row : FRows) {
        ini.WriteInteger(fSection, row.MenuItem->objectName(), row.ShortCut);
        row.MenuItem->setShortcut(KeySequenceFromShortCut(row.ShortCut).value_or(QKeySequence()));
    }
    ini.EndUpdate();
}

// Compares every row, including the one being edited. For 0 it answers true as soon as one command
// has no shortcut, which is why ChangeRow tests for 0 first.
bool TShortcutEditor::ShortCutUsed(int code) const
{
    for (const TTempShortCut &row : FRows)
        if (row.ShortCut == code)
            return true;
    return false;
}

bool TShortcutEditor::ChangeRow(int row, int code)
{
    if (row < 0 || row >= int(FRows.size()))
        return false;
    // Any number of commands may be without a key, so 0 skips the test. Choosing a row's present
    // combination again, say 0x4053 on the row that holds it, is refused like any other duplicate.
    if (code != 0 && ShortCutUsed(code)) {
        UserPrompts().Message(
            List->window(), TPromptIcon::Information, QString(),
            QStringLiteral("Горячая клавиша уже используется, пожалуйста, выберите другую"));
        return false;
    }
    // The menu item keeps its old key until Save, so abandoning the edit needs no undo.
    FRows[row].ShortCut = code;
    // The path is taken back from the row's own text, as FRows does not hold it.
    List->item(row)->setText(RowText(List->item(row)->text().section(QLatin1Char('\t'), 0, 0), code));
    List->viewport()->update();
    return true;
}

void TShortcutEditor::ListDblClick()
{
    // The row is -1 when the list has no current item.
    const int row = List->currentRow();
    if (row < 0 || row >= int(FRows.size()))
        return;
    TfrmShortcutChange dlg(List->window());
    dlg.SetShortCut(FRows[row].ShortCut);
    if (UserPrompts().RunModal(dlg) != QDialog::Accepted)
        return;
    // A refused combination leaves the row as it was; the small dialog is already closed by then
    // and is not reopened.
    ChangeRow(row, dlg.ShortCut());
}
