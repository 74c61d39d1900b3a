#include "recordings/url_signer.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

#include "storage/sql.h"

namespace halcyra::server {

UrlSigner::UrlSigner(QByteArray secret)
    : m_secret(std::move(secret))
{
}

UrlSigner UrlSigner::fromSetting(const QString &secret, const QString &dataDir)
{
    if (!secret.isEmpty())
        return UrlSigner(secret.toUtf8());
    const QString path = dataDir + QStringLiteral("/signing.key");
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray key = QByteArray::fromHex(existing.readAll().trimmed());
        if (key.size() >= 32)
            return UrlSigner(key);
    }
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), key.size() / 4);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(key.toHex()) < 0
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit())
        throw StorageError("cannot store the signing key in " + path.toStdString());
    return UrlSigner(key);
}

QByteArray UrlSigner::sign(const QString &userId, const QString &recordingId, qint64 expiresUnix) const
{
    const QByteArray message = userId.toUtf8() + '\n' + recordingId.toUtf8() + '\n' + QByteArray::number(expiresUnix);
    return QMessageAuthenticationCode::hash(message, m_secret, QCryptographicHash::Sha256).toHex();
}

bool UrlSigner::verify(const QString &userId, const QString &recordingId, qint64 expiresUnix,
                       const QByteArray &signature, qint64 nowUnix) const
{
    if (expiresUnix < nowUnix)
        return false;
    const QByteArray expected = sign(userId, recordingId, expiresUnix);
    if (signature.size() != expected.size())
        return false;
    unsigned char difference = 0; // every byte compared, so timing tells nothing
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected.at(i) ^ signature.at(i));
    return difference == 0;
}

} // namespace halcyra::server
