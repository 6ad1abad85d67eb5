/*
 * Lets the user change a floor's picture in an outside program and takes the result into the
 * model. Execute runs the whole job: it makes a ".bmp" copy, shows the window, passes the copy on
 * if it was accepted and changed, and removes it. The window notices a change by comparing the
 * file's time with the one noted when it was created, once a second after a program has been
 * started.
 */
#include "project/ui/u_BackImageEditForm.h"

#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/u_HostServices.h"
#include "base/u_InputMessages.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "plan/u_BackImageList.h"
#include "project/u_ModelCommands.h"
#include "project/u_UnionModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Just the last suffix is replaced, so "plan.1.png" becomes "plan.1.bmp" in the same folder.
QString BmpCopyName(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".bmp"));
}

} // namespace

TBackImageEditForm::TBackImageEditForm(QWidget *AOwner, const QString &AFileName)
    : QDialog(AOwner), FFileName(AFileName)
{
    QV_ASSERT(!AFileName.isEmpty() && QFileInfo(AFileName).isFile(), "Invalid file name");
    // The reference time must be taken before a program can touch the file, as CheckFile compares
    // with it.
    FDateTimeChange = GetFileDateTime(AFileName);
    setWindowTitle(QStringLiteral("Редактировать изображения подложки"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout();
    FEditButton = new QPushButton(QStringLiteral("Открыть на изменение"), this);
    FOpenWithButton = new QPushButton(QStringLiteral("Открыть с помощью ..."), this);
    FAcceptButton = new QPushButton(QStringLiteral("Принять"), this);
    FCancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    FAcceptButton->setDefault(true);
    buttons->addWidget(FEditButton);
    buttons->addWidget(FOpenWithButton);
    buttons->addStretch();
    buttons->addWidget(FAcceptButton);
    buttons->addWidget(FCancelButton);
    layout->addLayout(buttons);
    FStatus = new QLabel(QStringLiteral("Изменений нет"), this);
    FStatus->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(FStatus);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FTimer = new QTimer(this);
    // The timer is set up but not started; it runs once a program has been launched.
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { CheckFile(); });
    connect(FEditButton, &QPushButton::clicked, this, [this] { StartEdit(); });
    connect(FOpenWithButton, &QPushButton::clicked, this, [this] { StartOpenWith(); });
    connect(FAcceptButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TBackImageEditForm::~TBackImageEditForm() = default;

void TBackImageEditForm::StartEdit()
{
    if (OpenWithDesktop(QUrl::fromLocalFile(FFileName))) {
        FTimer->start();
        return;
    }
    // As a report that the desktop cannot open: the user learns why nothing happened and what to do.
    const QString kind = QFileInfo(FFileName).suffix().toUpper();
    UserPrompts().Message(
        this, TPromptIcon::Information, QvApplicationTitle(),
        QStringLiteral("Не найдена программа для изменения файлов %1, поэтому изображение не открыто.\n\n"
                       "Выберите программу кнопкой «Открыть с помощью ...».")
            .arg(kind.isEmpty() ? QStringLiteral("этого типа") : kind));
}

void TBackImageEditForm::StartOpenWith()
{
    const bool started = OpenWithChosenProgram(FFileName, this);
    if (started)
        FTimer->start();
}

// A different time counts as a change, even an earlier one. After the first change the timer
// stops, as the contents are not read before the window closes. A repeated call works the answer
// out afresh.
void TBackImageEditForm::CheckFile()
{
    FChanged = GetFileDateTime(FFileName) != FDateTimeChange;
    if (!FChanged)
        return;
    FTimer->stop();
    FStatus->setText(QStringLiteral("Изображение изменено"));
    FStatus->setStyleSheet(QStringLiteral("color: green;"));
}

void TBackImageEditForm::Execute(QWidget *AOwner, TFireModel *AFireModel, int AFloorIndex)
{
    if (AFireModel == nullptr || AFireModel->BackImages() == nullptr)
        return;
    const int floor = AFloorIndex < 0 ? AFireModel->ActiveFloor() : AFloorIndex;
    const QString image = AFireModel->BackImages()->GetImageFileName(floor);
    if (image.isEmpty() || !QFileInfo(image).isFile())
        return;
    // The stored pictures are bitmaps already: a byte copy under the ".bmp" name suffices.
    const QString copy = BmpCopyName(image);
    // A picture that already has the ".bmp" name is edited in place, and the same test at the end
    // keeps it from being removed.
    if (copy != image) {
        // QFile::copy does not overwrite, so a copy left from before would make it fail.
        QFile::remove(copy);
        if (!QFile::copy(image, copy))
            return;
    }
    bool accepted = false;
    bool changed = false;
    {
        // The block ends the window and its timer before the model takes the picture; the two
        // flags carry the outcome out.
        TBackImageEditForm form(AOwner, copy);
        const int result = UserPrompts().RunModal(form);
        accepted = result == QDialog::Accepted;
        // A save in the last second before "Принять" is not missed.
        if (accepted)
            form.CheckFile();
        changed = form.Changed();
    }
    // The copy is the input of this command, so it is removed afterwards. A cancelled or unchanged
    // edit does not reach the model.
    if (accepted && changed)
        TModelCommands(*AFireModel).DoBackImageChange(copy, false);
    // Clicks and keys queued while the outside program had the screen must not reach the plan.
    FlushInputMessages();
    if (copy != image)
        QFile::remove(copy);
}
