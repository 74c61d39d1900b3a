/*
 * Keeps sign-in secrets in the platform's secure store under the fixed keys below. The refresh
 * token is saved as a compact JSON entry that holds the token and the time it was written, and it
 * is read back by parsing that entry. Every other key is only ever removed. Each operation asks
 * the platform for the store anew and waits for the store's answer before it finishes.
 */
#include "session_credentials.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "core/scheduler.h"
#include "platform/platform.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace halcyra {

const QString SessionCredentialsService::refreshTokenKey = QStringLiteral("marlowen-refresh-token");
const QString SessionCredentialsService::authInProgressKey = QStringLiteral("marlowen-auth-in-progress");
const QString SessionCredentialsService::passphraseKey = QStringLiteral("marlowen-passphrase");
const QString SessionCredentialsService::deviceKeyKey = QStringLiteral("marlowen-device-key");
const QString SessionCredentialsService::deviceWrappedMasterKey = QStringLiteral("marlowen-device-wrapped-master");

SecureStore &SessionCredentialsService::store()
{
    return m_platform.secureStore();
}

QCoro::Task<> SessionCredentialsService::storeRefreshToken(QString token)
{
    // storedAt is milliseconds since the epoch by the scheduler's clock; loadRefreshToken never
    // reads it.
    const QJsonObject entry{{QStringLiteral("refreshToken"), token},
                            {QStringLiteral("storedAt"), Scheduler::current().now().toMSecsSinceEpoch()}};
    co_await store().write(refreshTokenKey, QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
}

QCoro::Task<std::optional<QString>> SessionCredentialsService::loadRefreshToken()
{
    const std::optional<QString> stored = co_await store().read(refreshTokenKey);
    if (!stored)
        co_return std::nullopt;
    QJsonObject entry;
    try {
        entry = json::parseObject(stored->toUtf8());
    } catch (const FormatError &) {
        // The parser's message may quote the entry, and the entry is a secret.
        throw FormatError(QStringLiteral("The stored sign-in is not a JSON object"));
    }
    const QJsonValue token = entry.value(u"refreshToken");
    // An empty string still counts as a token; only a missing or non-text value is refused.
    if (!token.isString())
        throw FormatError(QStringLiteral("The stored sign-in has no \"refreshToken\" text"));
    co_return token.toString();
}

QCoro::Task<> SessionCredentialsService::setAuthInProgress()
{
    // The entry is removed; nothing in this service writes it.
    co_await store().remove(authInProgressKey);
}

QCoro::Task<> SessionCredentialsService::clearRefreshToken()
{
    co_await store().remove(refreshTokenKey);
}

QCoro::Task<> SessionCredentialsService::clearPassphrase()
{
    co_await store().remove(passphraseKey);
}

QCoro::Task<> SessionCredentialsService::clearDeviceKey()
{
    co_await store().remove(deviceKeyKey);
}

QCoro::Task<> SessionCredentialsService::clearDeviceWrappedMaster()
{
    co_await store().remove(deviceWrappedMasterKey);
}

QCoro::Task<> SessionCredentialsService::clearAll()
{
    // If one removal throws, the exception ends clearAll and the keys after it stay in the store.
    co_await clearPassphrase();
    co_await clearRefreshToken();
    co_await clearDeviceKey();
    co_await clearDeviceWrappedMaster();
    co_await setAuthInProgress();
}

} // namespace halcyra
