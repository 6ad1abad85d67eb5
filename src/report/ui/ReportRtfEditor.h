#pragma once
// The report's text-section editors: one text in a modal window, and a list of sections with
// their descriptions. Both give pasted text the report's look, and keep no text that the
// assessment file would not hold, alone or with its other texts.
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

    // Edits InputRtf, a text of the assessment file whose other texts take AOtherTextBytes
    // (TGReportSerializer::RichTextBytes); true with OutRtf ("" for an editor without text) on OK,
    // false and "" on Cancel, and on a text the editor does not open (the user is told why).
    static bool Edit(const QByteArray &InputRtf, QByteArray &OutRtf, const QString &ACaption,
                     qint64 AOtherTextBytes, QWidget *AParent = nullptr);

    TCustomRtfEditor *frEditor = nullptr;
    // The bytes the other texts of the assessment file take: this one gets the rest of the file's
    // bound.
    qint64 OtherTextBytes = 0;

    // OK, unless the text is beyond what the editor opens again or what the assessment file holds
    // with its other texts: the user is told why, the text stays in the window to be shortened.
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
    // are left alone. AOtherTextBytes: what the assessment file's texts other than these take.
    static bool Edit(QWidget *AOwner, const QString &ACaption, const QStringList &ALabelArr,
                     QList<QByteArray> &AValueArr, const QStringList &ADescrArr, qint64 AOtherTextBytes);

    // Stores the text of the item being edited and shows item Index (-1: none). An item's text the
    // editor does not open is shown empty and read-only, the user told why, and kept as it was. A
    // text edited beyond what the editor opens again is not left for another item: the user is
    // told why and the item stays selected; false then.
    bool SelectItem(int Index);
    // OK, unless the text being edited is beyond what the editor opens again or what the
    // assessment file holds with the other texts.
    void accept() override;
    QList<QByteArray> Values() const { return FValues; }
    // The bytes the assessment file's texts other than the items take.
    qint64 OtherTextBytes = 0;

    QListWidget *lbList = nullptr;
    QPlainTextEdit *meDescr = nullptr;
    TCustomRtfEditor *frEditor = nullptr;

private:
    // What the texts besides the one being edited take: the other items' and OtherTextBytes.
    qint64 OtherBytes() const;

    QStringList FLabels;
    QStringList FDescr;
    QList<QByteArray> FValues;
    int ItemIndex = -1;
    bool FShown = true; // the editor holds the item's text
};

// Trailing entries whose text is blank after trimming are dropped.
void DropTrailingBlank(QList<QByteArray> &Values);
