/*
 * Builds the search window in code and passes its button clicks on to the editor. The handlers
 * read the fields at the moment of the click, so the form keeps no search state of its own. Start
 * switches the one window between finding and replacing, and UpdateButtons keeps the three action
 * buttons off as long as there is nothing to look for.
 */
#include "report/ui/FindReplaceForm.h"

#include "report/ui/RtfEditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindReplaceForm::TFindReplaceForm(TCustomRtfEditor *AEditor, QWidget *AParent)
    : QDialog(AParent), FEditor(AEditor)
{
    auto *layout = new QHBoxLayout(this);
    auto *fields = new QGridLayout;
    auto *findLabel = new QLabel(QStringLiteral("&Что:"), this);
    edtFind = new QLineEdit(this);
    findLabel->setBuddy(edtFind);
    FReplaceLabel = new QLabel(QStringLiteral("&Заменить на:"), this);
    edtReplace = new QLineEdit(this);
    FReplaceLabel->setBuddy(edtReplace);
    chkMatchCase = new QCheckBox(QStringLiteral("С учетом &регистра"), this);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(edtFind, 0, 1);
    fields->addWidget(FReplaceLabel, 1, 0);
    fields->addWidget(edtReplace, 1, 1);
    fields->addWidget(chkMatchCase, 2, 0, 1, 2);
    fields->setRowStretch(3, 1);
    layout->addLayout(fields, 1);

    auto *buttons = new QVBoxLayout;
    btnFindNext = new QPushButton(QStringLiteral("Найти &далее"), this);
    btnFindNext->setDefault(true);
    btnReplace = new QPushButton(QStringLiteral("За&менить"), this);
    btnReplaceAll = new QPushButton(QStringLiteral("Заменить &все"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *b : {btnFindNext, btnReplace, btnReplaceAll, btnCancel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(edtFind, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(btnFindNext, &QPushButton::clicked, this,
            [this] { FEditor->FindNext(edtFind->text(), chkMatchCase->isChecked()); });
    connect(btnReplace, &QPushButton::clicked, this,
            [this] { FEditor->ReplaceNext(edtFind->text(), edtReplace->text(), chkMatchCase->isChecked()); });
    connect(btnReplaceAll, &QPushButton::clicked, this,
            [this] { FEditor->ReplaceAll(edtFind->text(), edtReplace->text(), chkMatchCase->isChecked()); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because Start touches widgets made above; with the search field still empty it
    // leaves the action buttons disabled.
    Start(false, QString());
}

// Can be called again on the same window: the replace widgets are shown or hidden and the fields
// otherwise keep what they held.
void TFindReplaceForm::Start(bool Replace, const QString &AText)
{
    FReplace = Replace;
    setWindowTitle(Replace ? QStringLiteral("Замена") : QStringLiteral("Поиск"));
    FReplaceLabel->setVisible(Replace);
    edtReplace->setVisible(Replace);
    btnReplace->setVisible(Replace);
    btnReplaceAll->setVisible(Replace);
    // An empty AText keeps the previous search text; as it is selected below, typing replaces it.
    if (!AText.isEmpty())
        edtFind->setText(AText);
    edtFind->selectAll();
    // textChanged is not emitted when the text stays the same, so the buttons are set here as
    // well.
    UpdateButtons();
}

void TFindReplaceForm::UpdateButtons()
{
    // Only an empty field counts as nothing to find; a single space is searchable.
    const bool any = !edtFind->text().isEmpty();
    btnFindNext->setEnabled(any);
    btnReplace->setEnabled(any);
    btnReplaceAll->setEnabled(any);
}
