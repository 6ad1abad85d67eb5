#pragma once
// Drives a property dialog as a user would: the host runs through the test hook instead of
// exec(), shown offscreen; clicks and keys go into the real widgets; messages are recorded.
#include "base/u_Floors.h"
#include "common/RecordingPrompts.h"
#include "project/u_UnionModel.h"
#include "shell/PropsPrompts.h"
#include "shell/ui/props/DlgProps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Mouse press and release at APos (the centre when not given).
inline void DlgClickAt(QWidget *AWidget, QPoint APos = QPoint(-1, -1))
{
    if (APos == QPoint(-1, -1))
        APos = AWidget->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(APos), AWidget->mapToGlobal(QPointF(APos)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(AWidget, &e);
    }
}

// A click on a check box's square (or a button's middle).
inline void DlgClick(QAbstractButton *AButton)
{
    if (auto *check = qobject_cast<QCheckBox *>(AButton)) {
        QStyleOptionButton opt;
        opt.initFrom(check);
        const QRect r = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, check);
        DlgClickAt(check, r.center());
        return;
    }
    DlgClickAt(AButton);
}

inline void DlgPress(QPushButton *AButton)
{
    DlgClickAt(AButton);
}

// Toggles a row's apply box.
inline void DlgTick(TDlgPropPanel *ARow)
{
    DlgClick(ARow->CheckBox());
}

inline void DlgKey(QWidget *AWidget, Qt::Key AKey, const QString &AText = QString())
{
    QString text = AText;
    if (text.isEmpty() && AKey == Qt::Key_Return)
        text = QStringLiteral("\r");
    if (text.isEmpty() && AKey == Qt::Key_Escape)
        text = QString(QChar(27));
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier, text);
    QApplication::sendEvent(AWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier, text);
    QApplication::sendEvent(AWidget, &release);
}

// Types AText key by key.
inline void DlgType(QWidget *AWidget, const QString &AText)
{
    for (const QChar ch : AText) {
        Qt::Key key = Qt::Key_unknown;
        if (ch.isDigit())
            key = Qt::Key(Qt::Key_0 + ch.digitValue());
        else if (ch == QLatin1Char('.'))
            key = Qt::Key_Period;
        else if (ch == QLatin1Char(','))
            key = Qt::Key_Comma;
        else if (ch == QLatin1Char(' '))
            key = Qt::Key_Space;
        else if (ch.isLetter())
            key = Qt::Key(Qt::Key_A + (ch.toUpper().unicode() - 'A'));
        DlgKey(AWidget, key, QString(ch));
    }
}

// Replaces the whole text by typing.
inline void DlgRetype(QWidget *AWidget, const QString &AText)
{
    if (auto *edit = qobject_cast<QLineEdit *>(AWidget))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(AWidget))
        spin->selectAll();
    DlgType(AWidget, AText);
}

// Replaces the whole text as a paste does: no key filter sees it.
inline void DlgPaste(QLineEdit *AEdit, const QString &AText)
{
    AEdit->selectAll();
    AEdit->insert(AText);
}

class TPropsDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        floors.Add(std::make_unique<TFloor>());
        model = std::make_unique<TFireModel>(QString(), nullptr, &floors);
        prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                messages << APrompt.Text;
        };
    }
    void TearDown() override { model.reset(); }

    // Opens the dialog through AOpen; ADrive gets the live dialog of class D while its host is shown.
    template <class D, class F> void OpenAndDrive(const std::function<bool()> &AOpen, F ADrive)
    {
        const std::function<void(D &)> drive = ADrive;
        prompts.Run = RunProps([this, &drive](QDialog &AHost, TPropsFormBase &AForm) {
            FHost = &AHost;
            AHost.show();
            QApplication::setActiveWindow(&AHost);
            QApplication::processEvents();
            auto *form = dynamic_cast<D *>(&AForm);
            EXPECT_NE(form, nullptr);
            if (form)
                drive(*form);
            FHost = nullptr;
            AHost.hide();
            return AHost.result();
        });
        FAccepted = AOpen();
        prompts.Run = nullptr;
    }

    QDialog &Host() { return *FHost; }
    bool Accepted() const { return FAccepted; }

    // The dialogs' messages are recorded in messages; the host windows run through OpenAndDrive.
    TRecordingPrompts prompts;
    TFloorList floors{true};
    std::unique_ptr<TFireModel> model;
    QStringList messages;

private:
    QDialog *FHost = nullptr;
    bool FAccepted = false;
};
