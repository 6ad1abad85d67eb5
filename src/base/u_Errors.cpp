#include "base/u_Errors.h"

#include <QFileInfo>

EQvError::EQvError(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}

static QString withPosition(const QString &text, const char *file, int line)
{
    return QStringLiteral("%1 (%2, line %3)")
        .arg(text, QFileInfo(QString::fromUtf8(file)).fileName())
        .arg(line);
}

EQvAssertion::EQvAssertion(const QString &text, const char *file, int line)
    : EQvError(withPosition(text, file, line)), m_text(text)
{
}

void QvAssertFail(const QString &text, const char *file, int line)
{
    throw EQvAssertion(text, file, line);
}

void QvAssertFail(const char *text, const char *file, int line)
{
    throw EQvAssertion(QString::fromUtf8(text), file, line);
}
