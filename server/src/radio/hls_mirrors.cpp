/*
 * Keeps the running HLS mirrors, keyed by a keyed hash of the normalised station address, so that
 * every account asking for one station shares one mirror. ensure joins a mirror or starts a new
 * one, within a limit per account and a limit in total. A mirror that fails leaves the map at once
 * and is deleted five seconds later. A periodic sweep deletes mirrors that nobody has kept alive
 * within the idle time. All mirror folders live under one root, which is emptied both at
 * construction and at destruction.
 */
#include "radio/hls_mirrors.h"

#include "http/api_request.h"
#include "storage/sql.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace halcyra::server {

HlsMirrors::HlsMirrors(HlsSettings settings, QByteArray secret, GuardedFetcher &fetcher, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_secret(std::move(secret))
    , m_fetcher(fetcher)
{
    // Segments of an earlier run (a crash, a kill) are never served again.
    QDir(m_settings.root).removeRecursively();
    QDir().mkpath(m_settings.root);
    // A quarter of the idle time, bounded to 250 ms–10 s: idleSeconds 60 gives 15000, so 10000.
    m_sweep.setInterval(qBound(250, m_settings.idleSeconds * 1000 / 4, 10000));
    connect(&m_sweep, &QTimer::timeout, this, &HlsMirrors::expire);
    m_sweep.start();
}

HlsMirrors::~HlsMirrors()
{
    // The map is emptied before the deletes, so it never lists a mirror that is being destroyed.
    const QList<HlsMirror *> mirrors = m_mirrors.values();
    m_mirrors.clear();
    qDeleteAll(mirrors);
    QDir(m_settings.root).removeRecursively();
}

// An explicit setting wins, taken as its UTF-8 bytes. Otherwise a stored hex key of at least 32
// bytes is reused. Otherwise 32 random bytes are made and stored, so the keys stay the same across
// restarts.
QByteArray HlsMirrors::loadSecret(const QString &setting, const QString &file)
{
    if (!setting.isEmpty())
        return setting.toUtf8();
    QFile existing(file);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray key = QByteArray::fromHex(existing.readAll().trimmed());
        if (key.size() >= 32)
            return key;
    }
    QByteArray key(32, Qt::Uninitialized);
    // 32 bytes are filled as 8 words of 32 bits.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), key.size() / 4);
    // QSaveFile replaces the file only on commit, so a failed write leaves no partial key behind.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(key.toHex()) < 0
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.commit())
        throw StorageError("cannot store the mirror key in " + file.toStdString());
    return key;
}

QUrl HlsMirrors::normalised(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Anything but a valid http(s) address with a host gives an empty URL.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    // Every spelling of one address must give one key, or one account could start a mirror per spelling.
    QUrl out = url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
    out.setScheme(scheme);
    QString host = url.host().toLower();
    // "Example.COM." becomes "example.com"; a lone "." is kept.
    while (host.size() > 1 && host.endsWith(u'.'))
        host.chop(1);
    out.setHost(host);
    if (out.port() == (scheme == u"https" ? 443 : 80))
        out.setPort(-1);
    if (out.userInfo().isEmpty())
        out.setUserInfo({});
    if (out.path().isEmpty())
        out.setPath(QStringLiteral("/"));
    if (out.query().isEmpty())
        out.setQuery(QString());
    // Escapes of characters that need none ("%6C" for "l") decoded, the others in upper case.
    out = QUrl::fromEncoded(out.toEncoded(QUrl::FullyEncoded), QUrl::StrictMode);
    return out;
}

QString HlsMirrors::keyFor(const QUrl &normalisedUrl, const QByteArray &secret)
{
    const QByteArray address = normalisedUrl.toString(QUrl::FullyEncoded).toUtf8();
    // HMAC-SHA256 under the secret, cut to its first 32 hex digits (128 bits), so no key can be
    // derived from an address without the secret.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(address, secret, QCryptographicHash::Sha256).toHex().left(32));
}

bool HlsMirrors::isKey(const QString &text)
{
    // Exactly the form keyFor gives: 32 lower-case hex digits.
    static const QRegularExpression key(QStringLiteral("^[0-9a-f]{32}$"));
    return key.match(text).hasMatch();
}

int HlsMirrors::heldBy(const QString &userId) const
{
    int held = 0;
    for (const HlsMirror *mirror : m_mirrors)
        held += mirror->isHeldBy(userId) ? 1 : 0;
    return held;
}

HlsMirror *HlsMirrors::ensure(const QUrl &normalisedUrl, const QString &userId)
{
    const QString key = keyFor(normalisedUrl, m_secret);
    HlsMirror *running = m_mirrors.value(key);
    // A mirror this account already holds is joined before the count, so keeping it alive never
    // hits the account's limit.
    if (running && running->isHeldBy(userId)) {
        running->keepAlive(userId);
        return running;
    }
    if (heldBy(userId) >= m_settings.maxMirrorsPerUser)
        throw ApiError(429, QStringLiteral("too_many_mirrors"),
                       QStringLiteral("At most %1 mirrored stations at a time for one account").arg(m_settings.maxMirrorsPerUser));
    // Joining another account's running mirror counts against this account's limit, but not
    // against the total.
    if (running) {
        running->keepAlive(userId);
        return running;
    }
    if (m_mirrors.size() >= m_settings.maxMirrors)
        throw ApiError(503, QStringLiteral("too_many_mirrors"),
                       QStringLiteral("This service mirrors %1 stations already; try again later").arg(m_settings.maxMirrors));
    auto *mirror = new HlsMirror(key, normalisedUrl, m_settings.root + u'/' + key, m_settings, m_fetcher, this);
    mirror->keepAlive(userId);
    m_mirrors.insert(key, mirror);
    // A failure reported later removes the mirror through this connection.
    connect(mirror, &HlsMirror::stateChanged, this, [this, mirror] {
        if (mirror->state() == HlsMirror::State::failed)
            remove(mirror);
    });
    // The constructor starts the run, so a failure it reports before the connection is made is
    // caught here.
    if (mirror->state() == HlsMirror::State::failed)
        remove(mirror);
    return mirror;
}

void HlsMirrors::remove(HlsMirror *mirror)
{
    // A newer mirror already under the same key stays in the map.
    if (m_mirrors.value(mirror->key()) == mirror)
        m_mirrors.remove(mirror->key());
    // Later: whoever waits for its start still reads why it failed.
    QTimer::singleShot(5000, mirror, &QObject::deleteLater);
}

void HlsMirrors::expire()
{
    const qint64 idleMs = qint64(m_settings.idleSeconds) * 1000;
    QList<HlsMirror *> idle;
    // Collected first, because deleting while iterating over the map would break the iteration.
    for (HlsMirror *mirror : std::as_const(m_mirrors)) {
        if (mirror->msSinceKeepalive() > idleMs)
            idle << mirror;
    }
    for (HlsMirror *mirror : idle) {
        m_mirrors.remove(mirror->key());
        // Deleted at once: the mirror's destructor kills its ffmpeg and removes its folder.
        delete mirror;
    }
}

} // namespace halcyra::server
