/*
 * Implements the app's error types and their text. AppError records raw return addresses when
 * constructed and turns them into symbol lines only when stack() is asked, using execinfo's
 * backtrace functions. errorText gives AppError's own toString and otherwise what(). stackOf
 * returns a thrown AppError's recorded stack, or for any other error the stack at the call.
 */
#include "errors.h"

#include <QStringList>

#include <execinfo.h>

#include <cstdlib>

namespace halcyra {

namespace {
constexpr int maxFrames = 48;

std::vector<void *> currentFrames(int skip)
{
    void *frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);
    // Keeps at most 48 frames and drops the innermost skip frames; min keeps the start inside the
    // captured frames when the stack is shallower than skip.
    return std::vector<void *>(frames + std::min(skip, count), frames + count);
}

QString symbolize(const std::vector<void *> &frames)
{
    // backtrace_symbols returns one allocated block, freed below with free; if it returns null,
    // the loop adds nothing and the result is empty.
    char **symbols = ::backtrace_symbols(frames.data(), int(frames.size()));
    QStringList lines;
    for (size_t i = 0; i < frames.size() && symbols; ++i)
        lines.append(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(u'\n');
}
} // namespace

AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
    // Raw addresses only (a few microseconds); they are turned into names when reported.
    , m_frames(std::make_shared<const std::vector<void *>>(currentFrames(1)))
{
}

QString AppError::stack() const
{
    return m_frames ? symbolize(*m_frames) : QString();
}

QString captureStack()
{
    return symbolize(currentFrames(1));
}

QString stackOf(const std::exception_ptr &error)
{
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const AppError &appError) {
            return appError.stack();
        } catch (...) {
        }
    }
    // For errors other than AppError, the stack returned is where stackOf was called, not where
    // the error was thrown.
    return captureStack();
}

QString AppError::toString() const
{
    return QStringLiteral("Exception: ") + m_message;
}

static QString statusMessage(int statusCode, const std::optional<QString> &body)
{
    // Example: status 404 with body "not found" gives "HTTP 404: not found", and without a body
    // just "HTTP 404".
    QString text = QStringLiteral("HTTP ") + QString::number(statusCode);
    if (body)
        text += QStringLiteral(": ") + *body;
    return text;
}

HttpStatusError::HttpStatusError(int statusCode, std::optional<QString> body)
    : AppError(statusMessage(statusCode, body))
    , m_statusCode(statusCode)
    , m_body(std::move(body))
{
}

QString errorText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return app->toString();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        // Covers thrown values that do not derive from std::exception.
        return QStringLiteral("Unknown error");
    }
}

} // namespace halcyra
