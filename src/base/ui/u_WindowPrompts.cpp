#include "base/ui/u_WindowPrompts.h"

#include "base/u_Version.h"
#include "base/ui/u_FileDialogs.h"

#include <QDialog>
#include <QFileDialog>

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
    QString name;
    switch (AChoice.Mode) {
    case TFileChoice::OpenMany:
        return QvFileDialog::getOpenFileNames(AParent, AChoice.Caption, AChoice.Directory, AChoice.Filter);
    case TFileChoice::Open:
        name = QvFileDialog::getOpenFileName(AParent, AChoice.Caption, AChoice.Directory, AChoice.Filter,
                                             AChoice.ReadOnly);
        break;
    case TFileChoice::Save:
        if (AChoice.DefaultSuffix.isEmpty()) {
            name = QvFileDialog::getSaveFileName(AParent, AChoice.Caption, AChoice.Directory, AChoice.Filter);
            break;
        }
        {
            QFileDialog dialog(AParent, AChoice.Caption);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            if (!AChoice.Filter.isEmpty())
                dialog.setNameFilter(AChoice.Filter);
            dialog.setDefaultSuffix(AChoice.DefaultSuffix);
            PrepareFileDialog(dialog, AChoice.Directory);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
                name = dialog.selectedFiles().first();
                RememberFileDialogFolder(name);
            }
        }
        break;
    }
    return name.isEmpty() ? QStringList() : QStringList{name};
}

void InstallWindowPrompts()
{
    static TWindowPrompts prompts;
    SetUserPrompts(&prompts);
}
