#pragma once

#include "radio/hls_mirror.h"
#include "radio/hls_settings.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace halcyra::server {

// All HLS mirrors of this node: one per normalised station address, shared by every
// user. A mirror's key is an HMAC of the address under a secret of this node, so it
// cannot be guessed or derived from the address, and works as the capability that
// opens its playlist and segments without a token.
class HlsMirrors : public QObject {
    Q_OBJECT
public:
    // Empties `settings.root` (what an earlier run left behind).
    HlsMirrors(HlsSettings settings, QByteArray secret, GuardedFetcher &fetcher, QObject *parent = nullptr);
    ~HlsMirrors() override;

    // The secret from `setting`, else one kept in `file` (made on first use). Throws StorageError.
    static QByteArray loadSecret(const QString &setting, const QString &file);
    // The address as the mirror knows it: scheme and host in lower case, a host's final dot,
    // default port, empty user info, empty query and fragment dropped, path segments and percent
    // escapes normalised. Empty for an address that is not http(s).
    static QUrl normalised(const QUrl &url);
    static QString keyFor(const QUrl &normalisedUrl, const QByteArray &secret);
    static bool isKey(const QString &text);

    // The mirror of that address, started when there is none, and kept alive for `userId`.
    // Throws ApiError 429 past the user's cap, 503 past the node's.
    HlsMirror *ensure(const QUrl &normalisedUrl, const QString &userId);
    // Mirrors `userId` keeps alive now.
    int heldBy(const QString &userId) const;
    HlsMirror *find(const QString &key) const { return m_mirrors.value(key); }
    const HlsSettings &settings() const { return m_settings; }
    qsizetype count() const { return m_mirrors.size(); }

private:
    void expire();
    void remove(HlsMirror *mirror);

    HlsSettings m_settings;
    QByteArray m_secret;
    GuardedFetcher &m_fetcher;
    QHash<QString, HlsMirror *> m_mirrors; // owned (children)
    QTimer m_sweep;
};

} // namespace halcyra::server
