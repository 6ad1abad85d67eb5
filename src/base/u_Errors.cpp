/*
 * Builds the exceptions with their texts ready, turns a failed check into a thrown EQvAssertion,
 * and picks the text shown for a caught exception.
 */
#include "base/u_Errors.h"

#include <QFileInfo>

#include <new>
#include <stdexcept>

// The UTF-8 copy is a member because what() returns a pointer into it, which has to stay valid as
// long as the exception does.
EQvError::EQvError(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}

EQvFileError::EQvFileError(const QString &AMessage, const QString &AReason)
    : EQvError(AMessage), m_reason(AReason)
{
}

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

QString ExceptionText(const std::exception &AError)
{
    // Tested first: what() of these is UTF-8, while the last line decodes what() in the local
    // 8-bit encoding.
    if (const auto *qv = dynamic_cast<const EQvError *>(&AError))
        return qv->message();
    if (dynamic_cast<const std::bad_alloc *>(&AError) != nullptr ||
        dynamic_cast<const std::length_error *>(&AError) != nullptr)
        return QStringLiteral("Недостаточно памяти: данные слишком велики для этого компьютера.");
    // Kept for the error report, after a Russian word on what it is.
    return QStringLiteral("Внутренняя ошибка программы: %1").arg(QString::fromLocal8Bit(AError.what()));
}

void QvAssertFail(const QString &text, const char *file, int line)
{
    throw EQvAssertion(text, file, line);
}

void QvAssertFail(const char *text, const char *file, int line)
{
    throw EQvAssertion(QString::fromUtf8(text), file, line);
}
