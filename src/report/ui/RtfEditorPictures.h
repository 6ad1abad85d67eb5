#pragma once
// Pictures in the text editor: the special paste's choice of forms. Inserting a picture file, an
// image or dropped files are TCustomRtfEditor's commands (RtfEditor.h); a picture goes in as PNG
// data through the rich-text bridge, like any picture of a loaded document.
#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QMimeData;

// "Специальная вставка": the forms of the clipboard's content the editor can paste; the user
// picks one.
class TPasteSpecialForm : public QDialog {
    Q_OBJECT
public:
    enum TKind { pkHtml, pkText, pkImage };
    TPasteSpecialForm(QWidget *AParent, const QMimeData *AData);
    // The forms offered, in the list's order; empty when nothing can be pasted.
    static QList<TKind> KindsOf(const QMimeData *AData);
    static QString KindCaption(TKind AKind);
    QListWidget *List() const { return FList; }
    TKind Chosen() const;

private:
    QList<TKind> FKinds;
    QListWidget *FList = nullptr;
};
