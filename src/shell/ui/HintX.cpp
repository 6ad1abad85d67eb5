/*
 * Draws a tool-tip window with wrapped text and, below it, a picture when one is set. ActivateHint
 * measures, reserves the picture's strip and shows the window; paintEvent then fills that strip.
 */
#include "shell/ui/HintX.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int Margin = 4;
}

TIconHintX::TIconHintX(QWidget *AParent) : QLabel(AParent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(Margin);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
}

QSize TIconHintX::CalcHintRect(int AMaxWidth, const QString &AHint) const
{
    // The height of 10000 is ample room, so the width alone decides where the text wraps.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, AMaxWidth - 2 * Margin, 10000),
                                                  Qt::TextWordWrap | Qt::AlignLeft, AHint);
    // Margins and frame add 10 each way: text of 100 by 20 gives 110 by 30, and a picture 32 high
    // makes that 67.
    QSize size(text.width() + 2 * Margin + 2, text.height() + 2 * Margin + 2);
    if (HasImage()) {
        size.rheight() += 5 + FImage.height();
        size.setWidth(std::max(size.width(), FImage.width() + 10));
    }
    return size;
}

void TIconHintX::ActivateHint(const QPoint &AGlobalPos, const QString &AHint, int AMaxWidth)
{
    setText(AHint);
    const QSize size = CalcHintRect(AMaxWidth, AHint);
    // The bottom margin keeps the label's text out of the picture's strip.
    setContentsMargins(0, 0, 0, HasImage() ? 5 + FImage.height() : 0);
    setGeometry(QRect(AGlobalPos, size));
    show();
    raise();
}

void TIconHintX::paintEvent(QPaintEvent *AEvent)
{
    QLabel::paintEvent(AEvent);
    if (!HasImage())
        return;
    QPainter p(this);
    p.drawPixmap(5, height() - 5 - FImage.height(), FImage);
}
