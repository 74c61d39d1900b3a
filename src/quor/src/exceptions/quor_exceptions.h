#pragma once

#include "core/errors.h"

#include <QUrl>

namespace quor {

// Base of the speaker library's own failures.
class QuorException : public halcyra::AppError {
public:
    using AppError::AppError;
};

// A UPnP fault answered by a speaker; the message is the fault's text (the code is not kept).
class QuorUPnPException : public QuorException {
public:
    using QuorException::QuorException;
};

// A failure answer that does not decode as a UPnP fault; carries the raw body.
class UnknownQuorException : public QuorException {
public:
    explicit UnknownQuorException(QString errorXml);
    const QString &errorXml() const { return message(); }
    QString toString() const override;
};

// A speaker answer with a status other than 200 or 500: "HTTP 404: Not Found".
class QuorHttpError : public halcyra::HttpStatusError {
public:
    QuorHttpError(int statusCode, const QString &reasonPhrase, QUrl url);
    const QUrl &url() const { return m_url; }

private:
    QUrl m_url;
};

} // namespace quor
