#include "base/ui/u_WindowPrompts.h"

#include "base/u_Version.h"
#include "base/ui/u_FileDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>

static_assert(unsigned(QMessageBox::Ok) == pbOk && unsigned(QMessageBox::Save) == pbSave &&
                  unsigned(QMessageBox::Yes) == pbYes && unsigned(QMessageBox::No) == pbNo &&
                  unsigned(QMessageBox::Close) == pbClose && unsigned(QMessageBox::Cancel) == pbCancel,
              "the prompt buttons are QMessageBox's");

namespace {

QString Caption(const QString &ACaption)
{
    return ACaption.isEmpty() ? QvApplicationTitle() : ACaption;
}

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

void TWindowPrompts::Message(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption,
                             const QString &AText)
{
    Question(AParent, AIcon, ACaption, AText, pbOk, pbNone);
}

TPromptButton TWindowPrompts::Question(QWidget *AParent, TPromptIcon AIcon, const QString &ACaption,
                                       const QString &AText, TPromptButtons AButtons, TPromptButton ADefault)
{
    // A layer that knows no window asks over the one the user works in.
    if (AParent == nullptr)
        AParent = QApplication::activeWindow();
    // As QMessageBox's own static functions make their boxes.
    const auto buttons = QMessageBox::StandardButtons(QMessageBox::StandardButton(AButtons));
    const auto def = QMessageBox::StandardButton(ADefault);
    switch (AIcon) {
    case TPromptIcon::Information:
        return TPromptButton(QMessageBox::information(AParent, Caption(ACaption), AText, buttons, def));
    case TPromptIcon::Warning:
        return TPromptButton(QMessageBox::warning(AParent, Caption(ACaption), AText, buttons, def));
    case TPromptIcon::Critical:
        return TPromptButton(QMessageBox::critical(AParent, Caption(ACaption), AText, buttons, def));
    case TPromptIcon::Question:
        return TPromptButton(QMessageBox::question(AParent, Caption(ACaption), AText, buttons, def));
    case TPromptIcon::NoIcon:
        break;
    }
    QMessageBox box(MessageBoxIcon(AIcon), Caption(ACaption), AText, buttons, AParent);
    if (def != QMessageBox::NoButton)
        box.setDefaultButton(def);
    return TPromptButton(box.exec());
}

int TWindowPrompts::RunModal(QDialog &ADialog)
{
    return ADialog.exec();
}

QStringList TWindowPrompts::ChooseFiles(QWidget *AParent, const TFileChoice &AChoice)
{
    QFileDialog dialog(AParent, AChoice.Caption);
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
