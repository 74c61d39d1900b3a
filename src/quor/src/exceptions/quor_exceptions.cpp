/*
 * Constructors and text for the speaker errors: an unknown fault keeps the raw body as its
 * message, and an HTTP error also keeps its URL.
 */
#include "quor_exceptions.h"

namespace quor {

UnknownQuorException::UnknownQuorException(QString errorXml)
    : QuorException(std::move(errorXml))
{
}

QString UnknownQuorException::toString() const
{
    return QStringLiteral("UnknownQuorException: ") + errorXml();
}

QuorHttpError::QuorHttpError(int statusCode, const QString &reasonPhrase, QUrl url)
    : HttpStatusError(statusCode, reasonPhrase)
    , m_url(std::move(url))
{
}

} // namespace quor
