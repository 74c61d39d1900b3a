#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace halcyra {

// Every failure the app raises carries its user-facing message; there are no error codes.
// toString() is the "text form" that screens show after a fixed prefix.
class AppError : public std::exception {
public:
    explicit AppError(QString message);
    const QString &message() const { return m_message; }
    virtual QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }
    // Where the error was raised, one frame per line: the stack that a crash report shows
    // when the error is caught far from its cause (in a coroutine nobody awaited).
    QString stack() const;

private:
    QString m_message;
    QByteArray m_what;
    std::shared_ptr<const std::vector<void *>> m_frames;
};

// A reply whose status was not 2xx: "HTTP 404" or "HTTP 413: <body>".
class HttpStatusError : public AppError {
public:
    HttpStatusError(int statusCode, std::optional<QString> body = std::nullopt);
    int statusCode() const { return m_statusCode; }
    const std::optional<QString> &body() const { return m_body; }

private:
    int m_statusCode;
    std::optional<QString> m_body;
};

class TimeoutError : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("TimeoutException: ") + message(); }
};

// Transport failures: refused, unreachable, name not found, connection broken.
class SocketError : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("SocketException: ") + message(); }
};

// Malformed input: JSON of the wrong shape, a field of the wrong type, unparsable XML.
class FormatError : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
};

// An operation called in a state that does not allow it.
class StateError : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("Bad state: ") + message(); }
};

class ArgumentError : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("Invalid argument(s): ") + message(); }
};

// The text form of any exception, for logs and notices.
QString errorText(const std::exception_ptr &error);
QString errorText(const std::exception &error);

// The current call stack as text, one frame per line, without this function's own frame.
QString captureStack();
// The stack where an AppError was raised, else the current stack.
QString stackOf(const std::exception_ptr &error);

} // namespace halcyra
