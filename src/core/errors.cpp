#include "errors.h"

namespace halcyra {

AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

QString AppError::toString() const
{
    return QStringLiteral("Exception: ") + m_message;
}

static QString statusMessage(int statusCode, const std::optional<QString> &body)
{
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
        return QStringLiteral("Unknown error");
    }
}

} // namespace halcyra
