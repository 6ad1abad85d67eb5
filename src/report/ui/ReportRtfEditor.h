#pragma once
// The report's text-section editors: one text in a modal window, and a list of sections with
// their descriptions. Both give pasted text the report's look.
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class TCustomRtfEditor;

// Times New Roman 12, one and a half lines, justified, on the editor's selection (the whole
// text after a paste, the caret kept where it was).
void ApplyTextDefaults(TCustomRtfEditor &Editor);
void ApplyTextDefaultsToAll(TCustomRtfEditor &Editor);

class TfrmReportRtfEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportRtfEditor(QWidget *AParent = nullptr);

    // Edits InputRtf; true with OutRtf ("" for an editor without text) on OK, false and "" on
    // Cancel, and on a text the editor does not open (the user is told why).
    static bool Edit(const QByteArray &InputRtf, QByteArray &OutRtf, const QString &ACaption,
                     QWidget *AParent = nullptr);

    TCustomRtfEditor *frEditor = nullptr;

    // OK, unless the text is beyond what the editor opens again: the user is told why.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};

class QListWidget;
class QPlainTextEdit;

class TReportRtfEditorList : public QDialog {
    Q_OBJECT
public:
    TReportRtfEditorList(QWidget *AOwner, const QString &ACaption, const QStringList &ALabelArr,
                         const QList<QByteArray> &AValueArr, const QStringList &ADescrArr);

    // On OK the texts of every item with the trailing blank ones removed; on Cancel the values
    // are left alone.
    static bool Edit(QWidget *AOwner, const QString &ACaption, const QStringList &ALabelArr,
                     QList<QByteArray> &AValueArr, const QStringList &ADescrArr);

    // Stores the text of the item being edited and shows item Index (-1: none). An item's text the
    // editor does not open is shown empty and read-only, the user told why, and kept as it was. A
    // text edited beyond what the editor opens again is not left for another item: the user is
    // told why and the item stays selected; false then.
    bool SelectItem(int Index);
    // OK, unless the text being edited is beyond what the editor opens again.
    void accept() override;
    QList<QByteArray> Values() const { return FValues; }

    QListWidget *lbList = nullptr;
    QPlainTextEdit *meDescr = nullptr;
    TCustomRtfEditor *frEditor = nullptr;

private:
    QStringList FLabels;
    QStringList FDescr;
    QList<QByteArray> FValues;
    int ItemIndex = -1;
    bool FShown = true; // the editor holds the item's text
};

// Trailing entries whose text is blank after trimming are dropped.
void DropTrailingBlank(QList<QByteArray> &Values);
