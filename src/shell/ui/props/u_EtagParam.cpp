/*
 * Shows a small modal dialog for one floor's name and its first-floor mark. Edit is the whole
 * cycle: it checks the index, loads the fields, runs the dialog and saves only on acceptance, so
 * cancelling leaves the list untouched.
 */
#include "shell/ui/props/u_EtagParam.h"

#include "base/u_Floors.h"
#include "base/u_UserPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEtagParam::TfrmEtagParam(QWidget *AParent)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
{
    setWindowOpacity(230.0 / 255.0);
    setMinimumSize(300, 140);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    cbFirst = new QCheckBox(QStringLiteral("Первый этаж"), this);
    cbFirst->setObjectName(QStringLiteral("cbFirst"));
    btnOk = new QPushButton(QStringLiteral("Принять"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Название:"), edName);
    form->addRow(QString(), cbFirst);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addStretch(1);
    box->addLayout(buttons);
    // Comes after the layouts are complete, since sizeHint depends on them; the result is never
    // below 300 by 140.
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

void TfrmEtagParam::keyPressEvent(QKeyEvent *AEvent)
{
    // Ctrl+Enter accepts from either Enter key. Testing the flag rather than comparing modifiers
    // lets the keypad modifier through.
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    if (enter && AEvent->modifiers().testFlag(Qt::ControlModifier)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TfrmEtagParam::Load(TFloorList &AFloorList, int AIndex)
{
    // Indexes count from zero and the title from one: index 3 is shown as 4.
    setWindowTitle(QStringLiteral("Этаж № ") + QString::number(AIndex + 1));
    edName->setText(AFloorList.GetItem(AIndex)->GetName());
    cbFirst->setChecked(AFloorList.IsFirst(AIndex));
}

void TfrmEtagParam::Save(TFloorList &AFloorList, int AIndex) const
{
    TFloor *floor = AFloorList.GetItem(AIndex);
    // What was shown is stored, a default name included.
    floor->SetName(edName->text());
    // The mark belongs to the list, not to the floor. Clearing it on the first floor moves it to
    // index 0: if floor 2 was first, floor 0 becomes so. Clearing it on floor 0 therefore changes
    // nothing, and a clear box on another floor leaves the mark where it was.
    if (cbFirst->isChecked())
        AFloorList.SetFirst(AIndex);
    else if (AFloorList.IsFirst(AIndex))
        AFloorList.SetFirst(0);
}

bool TfrmEtagParam::Edit(TFloorList *AFloorList, int AIndex)
{
    // A missing list or an index outside it returns false, the same result as a cancelled dialog.
    if (AFloorList == nullptr || AIndex < 0 || AIndex >= AFloorList->Count())
        return false;
    TfrmEtagParam dialog(QApplication::activeWindow());
    dialog.Load(*AFloorList, AIndex);
    if (UserPrompts().RunModal(dialog) != QDialog::Accepted)
        return false;
    dialog.Save(*AFloorList, AIndex);
    return true;
}
