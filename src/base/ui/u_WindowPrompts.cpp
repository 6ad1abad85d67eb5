#include "base/ui/u_WindowPrompts.h"

#include "base/FileUtils.h"
#include "base/u_Version.h"
#include "base/ui/u_ErrorReport.h"
#include "base/ui/u_FileDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QSpacerItem>

static_assert(unsigned(QMessageBox::Ok) == pbOk && unsigned(QMessageBox::Save) == pbSave &&
                  unsigned(QMessageBox::Yes) == pbYes && unsigned(QMessageBox::No) == pbNo &&
                  unsigned(QMessageBox::Close) == pbClose && unsigned(QMessageBox::Cancel) == pbCancel,
              "the prompt buttons are QMessageBox's");

namespace {

QString Caption(const QString &ACaption)
{
    return ACaption.isEmpty() ? QvApplicationTitle() : ACaption;
}

// Qt's dialog takes a pipe or a device for a file, and of a link that leads nowhere says only that
// no file is there: a name chosen to be read is looked at as the readers look at it, and refused
// over the dialog in their words, the dialog left open. A name with nothing there is Qt's to say,
// a folder Qt's to open.
class TOpenFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        if (acceptMode() == AcceptOpen && (fileMode() == ExistingFile || fileMode() == ExistingFiles))
            for (const QString &file : selectedFiles()) {
                const QFileInfo info(file);
                if ((!info.exists() && !info.isSymLink()) || info.isDir())
                    continue;
                if (const QString refused = FileReadRefusal(file); !refused.isEmpty()) {
                    UserPrompts().Message(this, TPromptIcon::Critical, ErrorBoxCaption(),
                                          FileOpenErrorText(file, ReasonSentence(refused)));
                    return;
                }
            }
        QFileDialog::accept();
    }
};

} // namespace

QMessageBox::Icon MessageBoxIcon(TPromptIcon AIcon)
{
    switch (AIcon) {
    case TPromptIcon::Information:
        return QMessageBox::Information;
    case TPromptIcon::Warning:
        return QMessageBox::Warning;
    case TPromptIcon::Critical:
        return QMessageBox::Critical;
    case TPromptIcon::Question:
        return QMessageBox::Question;
    case TPromptIcon::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

QWidget *PromptOwner(QWidget *AParent)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (AParent == nullptr)
        return modal != nullptr ? modal : QApplication::activeWindow();
    if (modal == nullptr)
        return AParent;
    // A box under the modal window could not be reached: the user can act only in that window
    // (or in one it opened), and a window kept on top would hide the box for good.
    for (QWidget *w = AParent->window(); w != nullptr;) {
        if (w == modal)
            return AParent;
        w = w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr;
    }
    return modal;
}

void TWindowPrompts::Message(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption,
                             const QString &AText)
{
    Question(AParent, AIcon, ACaption, AText, pbOk, pbNone);
}

TPromptButton TWindowPrompts::Question(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption,
                                       const QString &AText, TPromptButtons AButtons, TPromptButton ADefault)
{
    // A layer that knows no window asks over the one the user works in.
    AParent = PromptOwner(AParent);
    // As QMessageBox's own static functions make their boxes, wide enough for their title.
    const auto buttons = QMessageBox::StandardButtons(QMessageBox::StandardButton(AButtons));
    const auto def = QMessageBox::StandardButton(ADefault);
    QMessageBox box(MessageBoxIcon(AIcon), Caption(ACaption), AText, buttons, AParent);
    if (def != QMessageBox::NoButton)
        box.setDefaultButton(def);
    FitMessageBox(box);
    if (box.exec() == -1)
        return pbCancel;
    return TPromptButton(box.standardButton(box.clickedButton()));
}

int WindowTitleWidth(const QString &ATitle)
{
    // Window systems write titles bold and often larger than the text of the window.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    // The bar's icon and its three buttons with their margins.
    constexpr int BarControls = 160;
    return QFontMetrics(font).horizontalAdvance(ATitle) + BarControls;
}

QString WithWrapMarks(const QString &AText)
{
    QString out;
    out.reserve(AText.size() + AText.size() / WrapRunChars + 8);
    qsizetype runStart = 0; // where the run of characters without a space began in AText
    while (runStart < AText.size()) {
        qsizetype runEnd = runStart;
        while (runEnd < AText.size() && !AText.at(runEnd).isSpace())
            ++runEnd;
        const QStringView run = QStringView(AText).mid(runStart, runEnd - runStart);
        if (run.size() <= LongRunChars) {
            out += run;
        } else {
            int sinceMark = 0;
            for (qsizetype i = 0; i < run.size(); ++i) {
                out += run.at(i);
                ++sinceMark;
                // Never between the halves of a character outside the basic plane.
                const bool split = run.at(i).isHighSurrogate();
                const bool last = i + 1 == run.size();
                if (!split && !last &&
                    (run.at(i) == u'/' || run.at(i) == u'\\' || sinceMark >= WrapRunChars)) {
                    out += QChar(WrapMark);
                    sinceMark = 0;
                }
            }
        }
        // The spaces after the run as they are.
        qsizetype next = runEnd;
        while (next < AText.size() && AText.at(next).isSpace())
            out += AText.at(next++);
        runStart = next;
    }
    return out;
}

void FitMessageBox(QMessageBox &ABox)
{
    if (const QString marked = WithWrapMarks(ABox.text()); marked != ABox.text()) {
        ABox.setText(marked);
        // A copy made while the box is open (its own Ctrl+C, a selection) takes the name whole.
        QClipboard *clipboard = QGuiApplication::clipboard();
        QObject::connect(clipboard, &QClipboard::dataChanged, &ABox, [clipboard] {
            const QString text = clipboard->text();
            if (text.contains(QChar(WrapMark)))
                clipboard->setText(QString(text).remove(QChar(WrapMark)));
        });
    }
    auto *grid = qobject_cast<QGridLayout *>(ABox.layout());
    if (grid == nullptr)
        return;
    // A row of the layout as wide as the title needs: the box sizes itself to its layout.
    grid->addItem(
        new QSpacerItem(WindowTitleWidth(ABox.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

int TWindowPrompts::RunModal(QDialog &ADialog)
{
    return ADialog.exec();
}

QStringList TWindowPrompts::ChooseFiles(QWidget *AParent, const TFileChoice &AChoice)
{
    TOpenFileDialog dialog(PromptOwner(AParent), AChoice.Caption);
    switch (AChoice.Mode) {
    case TFileChoice::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case TFileChoice::OpenMany:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case TFileChoice::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(AChoice.DefaultSuffix);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !AChoice.ConfirmOverwrite);
        break;
    }
    if (!AChoice.Filter.isEmpty())
        dialog.setNameFilter(AChoice.Filter); // ";;" between entries
    PrepareFileDialog(dialog, AChoice.Directory);
    QCheckBox *readOnly = nullptr;
    if (AChoice.ReadOnly != nullptr && AChoice.Mode == TFileChoice::Open) {
        // Qt's dialog has no such box of its own: it goes under the dialog's fields.
        readOnly = new QCheckBox(QStringLiteral("Только для чтения"), &dialog);
        readOnly->setObjectName(QStringLiteral("cbReadOnly"));
        readOnly->setChecked(*AChoice.ReadOnly);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(readOnly, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList files = dialog.selectedFiles();
    files.removeAll(QString());
    if (!files.isEmpty())
        RememberFileDialogFolder(files.first());
    if (readOnly != nullptr)
        *AChoice.ReadOnly = readOnly->isChecked();
    if (AChoice.Mode != TFileChoice::OpenMany && files.size() > 1)
        files = QStringList{files.first()};
    return files;
}

void InstallWindowPrompts()
{
    static TWindowPrompts prompts;
    SetUserPrompts(&prompts);
}
