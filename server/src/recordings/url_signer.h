#pragma once

#include <QByteArray>
#include <QString>

namespace halcyra::server {

// Signs recording audio addresses so that a speaker, which sends no token,
// can fetch one recording for a limited time.
class UrlSigner {
public:
    static constexpr qint64 lifetimeSeconds = 24 * 3600;

    explicit UrlSigner(QByteArray secret);
    // `secret` when set, else the key kept in `dataDir` (made on first use). Throws StorageError.
    static UrlSigner fromSetting(const QString &secret, const QString &dataDir);

    QByteArray sign(const QString &userId, const QString &recordingId, qint64 expiresUnix) const;
    bool verify(const QString &userId, const QString &recordingId, qint64 expiresUnix, const QByteArray &signature,
                qint64 nowUnix) const;

private:
    QByteArray m_secret;
};

} // namespace halcyra::server
