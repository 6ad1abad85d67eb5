/*
 * Hands a written report to the desktop and, if that fails, makes sure the user can still find the
 * file. ShowReportFile drives the flow: it checks that the file exists, tries to open it, then has
 * ReportKeepFolder choose a folder and KeepReportFile copy the file there if its present place is
 * a private one. The outcome is told in a modal message. No state is kept between calls.
 */
#include "shell/ui/u_ReportShow.h"

#include "base/FileUtils.h"
#include "base/u_GlobalState.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/u_WindowPrompts.h"
#include "shell/ui/u_Actions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace {

bool IsInside(const QString &AFile, const QString &AFolder)
{
    // canonicalFilePath resolves links and gives an empty string for a path that does not exist,
    // so a missing folder contains nothing. Only the file's directory is resolved, so a link
    // counts by where it lies, not by its target.
    const QString folder = QFileInfo(AFolder).canonicalFilePath();
    const QString file = QFileInfo(QFileInfo(AFile).absolutePath()).canonicalFilePath();
    // The added slash keeps siblings apart: with the folder /tmp/app, a file in /tmp/app2 is not
    // inside.
    return !folder.isEmpty() && !file.isEmpty() &&
           (file == folder || file.startsWith(folder + QLatin1Char('/')));
}

} // namespace

QString ReportKeepFolder(const QString &AProjectFileName)
{
    // An unsaved project has no name, and a saved one may have lost its folder since; both fall
    // through to the documents.
    if (!AProjectFileName.isEmpty() && QFileInfo(AProjectFileName).absoluteDir().exists())
        return QFileInfo(AProjectFileName).absolutePath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return documents;
    return QDir::homePath();
}

QString KeepReportFile(const QString &AFileName, const QString &AFolder, QString *AReason)
{
    const QFileInfo info(AFileName);
    // Private temporary files go at the next start and sit where the user does not look.
    if (!IsInside(AFileName, GetPrivateTempPath()) && !IsInside(AFileName, GetHomeDir()))
        return info.absoluteFilePath();
    const QDir folder(AFolder);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = folder.filePath(base + suffix);
    // exists follows links and answers false for a dangling one, so isSymLink is asked too. With
    // r.pdf and r (2).pdf present, the copy becomes r (3).pdf.
    for (int i = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++i)
        name = folder.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(i).arg(suffix));
    const QString reason = TryCopyFile(info.absoluteFilePath(), name);
    // An empty reason means success, so the caller's string is overwritten in both outcomes.
    if (AReason != nullptr)
        *AReason = reason;
    return reason.isEmpty() ? name : QString();
}

QString ReportNotOpenedText(const QString &AKept, bool ABesideProject)
{
    const QString kind = QFileInfo(AKept).suffix().toUpper();
    QString text =
        QStringLiteral("Не найдена программа для просмотра файлов %1, поэтому отчет не открыт.\n\n")
            .arg(kind.isEmpty() ? QStringLiteral("этого типа") : kind);
    text += ABesideProject ? QStringLiteral("Отчет сохранен в папке проекта:\n")
                           : QStringLiteral("Отчет сохранен в файле:\n");
    return text + QDir::toNativeSeparators(AKept);
}

void ShowReportFile(const QString &AFileName, const QString &AProjectFileName, QWidget *AParent)
{
    // A report that is not there is never said to be kept.
    if (!QFileInfo(AFileName).isFile()) {
        UserPrompts().Message(
            AParent, TPromptIcon::Critical, QvApplicationTitle(),
            QStringLiteral("Отчет не сохранен: файла \"%1\" нет.").arg(QDir::toNativeSeparators(AFileName)));
        return;
    }
    // The URL needs an absolute path. When the desktop takes the file, it stays where it is and
    // nothing is copied.
    if (TActions_DataModule::OpenUrl(QUrl::fromLocalFile(QFileInfo(AFileName).absoluteFilePath())))
        return;
    QString reason;
    const QString kept = KeepReportFile(AFileName, ReportKeepFolder(AProjectFileName), &reason);
    if (kept.isEmpty()) {
        UserPrompts().Message(
            AParent, TPromptIcon::Critical, QvApplicationTitle(),
            QStringLiteral(
                "Не найдена программа для просмотра отчета, и его не удалось сохранить в папке %1: %2.\n"
                "Временный файл отчета:\n%3")
                .arg(QDir::toNativeSeparators(ReportKeepFolder(AProjectFileName)), reason,
                     QDir::toNativeSeparators(AFileName)));
        return;
    }
    // False when the copy went to the documents instead, so the message does not name the project
    // folder wrongly.
    const bool besideProject = !AProjectFileName.isEmpty() &&
                               QFileInfo(kept).absolutePath() == QFileInfo(AProjectFileName).absolutePath();
    QMessageBox box(QMessageBox::Information, QvApplicationTitle(), ReportNotOpenedText(kept, besideProject),
                    QMessageBox::NoButton, AParent);
    box.setObjectName(QStringLiteral("ReportNotOpened"));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse); // the name can be copied
    QPushButton *folder = box.addButton(QStringLiteral("Открыть папку"), QMessageBox::ActionRole);
    folder->setObjectName(QStringLiteral("btnOpenFolder"));
    QPushButton *close = box.addButton(QStringLiteral("Закрыть"), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    // Enter closes the message by default, and the reject role lets Escape do the same.
    box.setDefaultButton(close);
    FitMessageBox(box);
    UserPrompts().RunModal(box);
    if (box.clickedButton() == folder)
        TActions_DataModule::OpenUrl(QUrl::fromLocalFile(QFileInfo(kept).absolutePath()));
}
