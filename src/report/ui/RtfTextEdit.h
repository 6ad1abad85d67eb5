#pragma once
// The text editor's control: a QTextEdit that keeps protected text from being changed and tells its
// frame about pastes, clicked links and dropped files.
#include <QStringList>
#include <QTextEdit>

class QMimeData;
class QUrl;

// Links in the text open only for web and mail addresses; never a program or a local file.
bool IsSafeLink(const QUrl &Url);

// The editing control: tells its frame after a paste and when a link is clicked. Protected text
// is not changed by typing, deleting, cutting, pasting or dropping: the control beeps instead.
class TRtfTextEdit : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

    // The local files a drag carries; empty for anything else.
    static QStringList DroppedFiles(const QMimeData *Data);
    // Whether replacing the cursor's selection, or inserting at it, would change protected text.
    bool ChangesProtected(const QTextCursor &Cursor) const;
    // Pastes the data as the paste command does, unless that would change protected text.
    void PasteData(const QMimeData *Data);

signals:
    void afterPaste();
    void linkClicked(const QUrl &url);
    void filesDropped(const QStringList &files);

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
};
