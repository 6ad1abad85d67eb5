#pragma once
// Editor of the keyboard shortcuts of a menu tree: lists the menu's leaf commands with their
// shortcuts in a list widget, changes one in a small dialog (refusing a combination already in
// use) and stores them in an INI section keyed by the item's object name. Shortcuts are kept in
// the stored form of the settings file: a 16-bit code, virtual key in the low byte, Shift 0x2000,
// Ctrl 0x4000, Alt 0x8000. GUI thread only.
#include <QDialog>
#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QAction;
class QKeySequenceEdit;
class QListWidget;
class QModelIndex;
class QWidget;

// The stored code of a key sequence (its first combination); 0 for none. Nothing when the
// combination has no stored form.
std::optional<int> ShortCutFromKeySequence(const QKeySequence &keys);
// The key sequence of a stored code; an empty sequence for 0. Nothing when the code is not one
// the program can give a key to (unknown key, unknown bits, out of range).
std::optional<QKeySequence> KeySequenceFromShortCut(int code);

class TfrmShortcutChange : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShortcutChange(QWidget *parent = nullptr);
    QKeySequenceEdit *HotKey = nullptr;
    // The chosen combination as a stored code (0 for none or a combination without one).
    int ShortCut() const;
    void SetShortCut(int code);

protected:
    void showEvent(QShowEvent *event) override;
};

class TShortcutEditor : public QObject {
    Q_OBJECT
public:
    // Names of menu items never listed.
    static const QStringList &ExcludedNames();
    // Captions from the outermost item below the root down to the item; the first "&" of each
    // is dropped and empty captions are left out, joined by " -> ".
    static QString ItemPath(const QStringList &captions);

    struct TTempShortCut {
        int ShortCut = 0;
        QAction *MenuItem = nullptr;
    };

    explicit TShortcutEditor(QListWidget *AList);
    ~TShortcutEditor() override;

    // Remembers the file and section and lists the leaf commands of the menu (a QMenu or QMenuBar).
    void Execute(QWidget *MainMenu, const QString &IniFile, const QString &Section);
    // Applies the stored shortcuts of a whole menu tree; a stored value that gives no key is
    // ignored and the item keeps its shortcut.
    static void LoadShortCuts(QWidget *MainMenu, const QString &IniFile, const QString &Section);
    // Writes every row's shortcut to the program's settings file and applies it to its item.
    void Save();

    const std::vector<TTempShortCut> &Rows() const { return FRows; }
    // Gives row to the code unless another row (or this one) already has it; false when refused.
    bool ChangeRow(int row, int code);
    bool ShortCutUsed(int code) const;
    void ListDblClick();

private:
    void AddMenuItems(QWidget *menu, QStringList captions);

    QWidget *fMainMenu = nullptr;
    QString fIniFile;
    QString fSection;
    QListWidget *List = nullptr;
    std::vector<TTempShortCut> FRows;
};
