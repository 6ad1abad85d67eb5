#pragma once
// The one exception type of the program. User-facing failures carry a Russian message;
// broken model invariants are raised through QV_ASSERT, never through assert(), which
// release builds would drop.
#include <QString>
#include <exception>

class EQvError : public std::exception {
public:
    explicit EQvError(const QString &message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A file the program could not read or write: its message names the file, Reason() alone says
// why (the system's reason: a full disk, no permission, a name too long; or what is wrong with the
// file), in Russian, for a caller that names the user's file in place of a temporary one.
class EQvFileError : public EQvError {
public:
    EQvFileError(const QString &AMessage, const QString &AReason);
    const QString &Reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};

// A broken invariant of the model. text() is the fixed text ("Assertion failure",
// "Ошибка передачи ID", ...); message() adds the source position.
class EQvAssertion : public EQvError {
public:
    EQvAssertion(const QString &text, const char *file, int line);
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

// What a user reads of any exception: an EQvError's message; the standard library's failures in
// Russian, never their English names (running out of memory above all).
QString ExceptionText(const std::exception &AError);

[[noreturn]] void QvAssertFail(const QString &text, const char *file, int line);
[[noreturn]] void QvAssertFail(const char *text, const char *file, int line);

#define QV_ASSERT(cond, text)                                                                                \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::QvAssertFail((text), __FILE__, __LINE__);                                                      \
    } while (0)

// Plain "Assertion failure", the text the model uses when it gives none of its own.
#define QV_CHECK(cond) QV_ASSERT(cond, "Assertion failure")
