/*
 * Edits one fire-protection system in a modal dialog and writes the fields back only when the item
 * is a user one. The time between failures drives the probability: FollowTf runs on each change of
 * the time and either computes the probability or gives back the typed one, which FTypedPe keeps
 * meanwhile. The document field holds a bare name or a full path, which the dictionary turns into
 * a file name for both opening and saving. On OK the number boxes are checked first, then TrySave
 * tests everything on a scratch item before it touches the real one.
 */
#include "shell/ui/dict/u_FPSItemForm.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "shell/u_FPSDict.h"
#include "shell/ui/dict/u_DictViewer.h"
#include "shell/ui/dict/u_TmaxItemForm.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

TFPSItemForm::TFPSItemForm(QWidget *AOwner, TFPSItemList *ADict, TFPSItem *AItem)
    : QDialog(AOwner), FDict(ADict), FItem(AItem)
{
    const bool readOnly = !AItem->IsClient();
    setWindowTitle(QStringLiteral("Система противопожарной защиты") +
                   (readOnly ? QStringLiteral(" (только просмотр)") : QString()));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    FName = new QLineEdit(AItem->Name(), this);
    FTf = new TNumberSpinBox(this);
    // Decimals come before range and value, since the spin box rounds both to the decimals it has
    // at that moment.
    FTf->setDecimals(3); // hours, as the list shows them
    FTf->setRange(TFPSInputs::Tf.Range.Min, TFPSInputs::Tf.Range.Max);
    FTf->setGroupSeparatorShown(true);
    // A negative stored time is shown as 0, which the form treats as no time given.
    FTf->setValue(std::max(0.0, AItem->Tf()));
    FPe = new TNumberSpinBox(this);
    FPe->setDecimals(8);
    FPe->setRange(TFPSInputs::Pe.Range.Min, TFPSInputs::Pe.Range.Max);
    FPe->setSingleStep(0.01);
    FPe->setValue(AItem->GetPe());
    // Beside a stored time the stored probability is not taken as typed, because TrySave stores
    // the computed value there. Setting the time to 0 then starts from 0, not from the old result.
    FTypedPe = AItem->Tf() > 0 ? 0 : AItem->Pe();
    FPeNote = new QLabel(this);
    FPeNote->setWordWrap(true);
    FDocument = new QComboBox(this);
    FDocument->setEditable(true);
    FDocument->setInsertPolicy(QComboBox::NoInsert);
    for (const auto &[text, item] : ADict->AttachFileList())
        FDocument->addItem(text);
    // Must follow the addItem loop: the first item added to an empty combo box becomes current and
    // would put its own text into the edit. An attached file shows its short name, any other its
    // stored path.
    FDocument->setEditText(AItem->IsEmptyAttachFile() ? QString()
                           : AItem->FileAttached()    ? AItem->ShortAttachName()
                                                      : AItem->AttachFile());
    FBrowse = new QToolButton(this);
    FBrowse->setText(QStringLiteral("..."));
    FBrowse->setToolTip(QStringLiteral("Выбрать файл на компьютере"));
    auto *documentRow = new QHBoxLayout();
    documentRow->addWidget(FDocument, 1);
    documentRow->addWidget(FBrowse);
    form->addRow(QStringLiteral("Наименование:"), FName);
    form->addRow(TFPSInputs::Tf.Name(), FTf);
    form->addRow(TFPSInputs::Pe.Name() + QLatin1Char(':'), FPe);
    form->addRow(QString(), FPeNote);
    form->addRow(QStringLiteral("Подтверждающий документ:"), documentRow);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout();
    FOpen = new QPushButton(QStringLiteral("Открыть файл"), this);
    // Push buttons in a dialog are auto-default and would take Enter from OK when focused.
    FOpen->setAutoDefault(false);
    buttons->addWidget(FOpen);
    buttons->addStretch();
    FOk = new QPushButton(QStringLiteral("ОК"), this);
    FOk->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(FOk);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    if (readOnly) {
        FName->setReadOnly(true);
        FTf->setReadOnly(true);
        FPe->setReadOnly(true);
        for (QWidget *w :
             {static_cast<QWidget *>(FName), static_cast<QWidget *>(FTf), static_cast<QWidget *>(FPe)})
            DictSetReadOnlyLook(w);
        FDocument->setEnabled(false);
        FBrowse->setEnabled(false);
        FOk->setEnabled(false);
    }
    // A common item's fields cannot change, so nothing needs to be followed.
    if (!readOnly) {
        connect(FTf, &QDoubleSpinBox::valueChanged, this, [this] { FollowTf(); });
        connect(FPe, &QDoubleSpinBox::valueChanged, this, [this](double AValue) {
            // Only a value entered while no time is given is remembered; a computed one must not
            // replace it.
            if (!(FTf->value() > 0))
                FTypedPe = AValue;
        });
    }
    // Sets the note and the state of the probability box for the loaded values; it comes before
    // the size is fixed below, so that the note's text counts in the size hint.
    FollowTf();
    auto updateOpen = [this] { FOpen->setEnabled(!DocumentText().isEmpty()); };
    updateOpen();
    connect(FDocument, &QComboBox::editTextChanged, this, updateOpen);
    connect(FOpen, &QPushButton::clicked, this, [this] { OpenDocument(); });
    connect(FBrowse, &QToolButton::clicked, this, [this] { BrowseDocument(); });
    connect(FOk, &QPushButton::clicked, this, [this] {
        if (CheckNumberSpinBoxes(this) && TrySave())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));
}

// Switches the probability box between computed and typed. Its signals are blocked while it is
// filled here, so only the user's own edits reach FTypedPe.
void TFPSItemForm::FollowTf()
{
    const double tf = FTf->value();
    if (tf > 0) {
        const QSignalBlocker block(FPe);
        // A time of 10000 gives exp(-0.1), shown as 0.90483742. The box rounds to 8 decimals, and
        // the note below quotes this rounded value, the same one TrySave reads.
        FPe->setValue(std::exp(-1000.0 / tf));
        FPe->setReadOnly(true);
        FPeNote->setText(
            QStringLiteral("Используется вероятность, вычисленная по наработке на отказ: "
                           "exp(-1000 / %1) = %2. Чтобы задать вероятность вручную, укажите "
                           "наработку на отказ 0.")
                .arg(FormatFloat(QStringLiteral("#,##0.###"), tf, RussianFormatSettings()),
                     FormatFloat(QStringLiteral("0.########"), FPe->value(), RussianFormatSettings())));
    } else {
        // A common item keeps the value set in the constructor and stays read-only; only the note
        // changes.
        if (FItem->IsClient()) {
            const QSignalBlocker block(FPe);
            FPe->setValue(FTypedPe);
            FPe->setReadOnly(false);
        }
        FPeNote->setText(
            QStringLiteral("Наработка на отказ не указана: используется введенная вероятность."));
    }
}

QString TFPSItemForm::DocumentText() const
{
    return FDocument->currentText().trimmed();
}

void TFPSItemForm::OpenDocument()
{
    const QString text = DocumentText();
    if (text.isEmpty())
        return;
    // The name is resolved according to whether the item is a user or a common one. An empty
    // result is reported like a file that does not exist.
    const QString fileName = FDict->AttachFullName(text, FItem->IsClient());
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        UserPrompts().Message(this, TPromptIcon::Information, windowTitle(),
                              QStringLiteral("Ошибка при открытии файла \"%1\".").arg(text));
        return;
    }
    // Checked before the file is handed over for opening, so a file of another kind ends here with
    // a message.
    if (!TFPSItem::IsDocumentFile(fileName)) {
        UserPrompts().Message(
            this, TPromptIcon::Information, windowTitle(),
            QStringLiteral("Файл \"%1\" не является документом и не открывается из программы.").arg(text));
        return;
    }
    if (!FItem->OpenAttachFile(fileName))
        UserPrompts().Message(this, TPromptIcon::Information, windowTitle(),
                              QStringLiteral("Ошибка при открытии файла \"%1\".").arg(text));
}

void TFPSItemForm::BrowseDocument()
{
    const QString text = DocumentText();
    // A path such as "C:/docs/plan.pdf" opens the chooser in "C:/docs"; a bare name gives no
    // starting folder.
    const QString start = text.contains(QLatin1Char('/')) ? QFileInfo(text).absolutePath() : QString();
    const QString caption = QStringLiteral("Выбрать файл на компьютере");
    TFileChoice choice;
    choice.Caption = caption;
    choice.Directory = start;
    // A cancelled choice yields an empty list, for which value(0) returns an empty string, and the
    // field stays as it was.
    const QString fileName = UserPrompts().ChooseFiles(this, choice).value(0);
    if (!fileName.isEmpty())
        FDocument->setEditText(QFileInfo(fileName).absoluteFilePath());
}

// Validates in the order of the fields, stopping at the first refusal with a message. The item is
// changed only after the last check has passed.
bool TFPSItemForm::TrySave()
{
    // The OK button is disabled for a common item, but this method is public and can be called
    // without it.
    if (!FItem->IsClient())
        return false;
    const QString caption = windowTitle();
    const QString name = FName->text().trimmed();
    if (name.isEmpty()) {
        UserPrompts().Message(this, TPromptIcon::Information, caption,
                              QStringLiteral("Укажите наименование."));
        return false;
    }
    // One of the two is enough: a time alone gives a probability, and a probability alone counts
    // when the time is 0.
    if (IsZero(FTf->value()) && IsZero(FPe->value())) {
        UserPrompts().Message(
            this, TPromptIcon::Information, caption,
            QStringLiteral("Укажите наработку на отказ или вероятность эффективного срабатывания системы."));
        return false;
    }
    const QString text = DocumentText();
    // An empty document is allowed and clears the item's file; a given one must resolve to an
    // existing file.
    const QString fileName = text.isEmpty() ? QString() : FDict->AttachFullName(text, true);
    if (!text.isEmpty() && (fileName.isEmpty() || !QFileInfo(fileName).isFile())) {
        UserPrompts().Message(this, TPromptIcon::Information, caption,
                              QStringLiteral("Указанный файл не существует."));
        return false;
    }
    // The scratch item lets the dictionary judge the new values while the real item still holds
    // the old ones.
    TFPSItem typed;
    typed.SetName(name);
    typed.SetTf(FTf->value());
    typed.SetPe(FPe->value());
    typed.SetAttachFile(fileName);
    if (!DictFormFits(this, *FDict, *FItem, typed))
        return false;
    FItem->SetName(name);
    FItem->SetTf(typed.Tf());
    FItem->SetPe(typed.Pe());
    FItem->SetAttachFile(fileName);
    // Judged by the text, not the resolved name: "plan.pdf" counts as attached, "C:/docs/plan.pdf"
    // does not. BrowseDocument enters an absolute path, so a file just chosen is stored as not
    // attached.
    FItem->SetFileAttached(!text.isEmpty() && !text.contains(QLatin1Char('/')) &&
                           !text.contains(QLatin1Char('\\')));
    return true;
}

// A null dictionary or item gives false without showing a window. After true the item is changed
// in memory; saving the dictionary is left to the caller.
bool TFPSItemForm::OpenModal(TFPSItemList *ADict, TFPSItem *AItem, QWidget *AOwner)
{
    if (ADict == nullptr || AItem == nullptr)
        return false;
    TFPSItemForm form(AOwner, ADict, AItem);
    return UserPrompts().RunModal(form) == QDialog::Accepted;
}
