#include "auth/authenticator.h"

#include "auth/bearer_token.h"

namespace halcyra::server {

namespace {

constexpr qsizetype maxTokenBytes = 8192;

[[noreturn]] void unauthorized(const QString &message)
{
    throw ApiError(401, QStringLiteral("unauthorized"), message);
}

} // namespace

Authenticator::Authenticator(IdentityClient &identities, SqlPool &sql, int tokenChecksPerMinute)
    : m_identities(identities)
    , m_sql(sql)
    , m_tokenChecks(QStringLiteral("sign-in checks"), tokenChecksPerMinute, qMax(1, tokenChecksPerMinute / 3))
{
}

QByteArray Authenticator::tokenOf(const ApiRequest &request)
{
    const QByteArray header = request.header("authorization").trimmed();
    if (header.size() > 7 && header.first(7).toLower() == "bearer ")
        return header.mid(7).trimmed();
    return request.queryValue(QStringLiteral("session")).toUtf8();
}

std::optional<Reply> Authenticator::refuseWithoutToken(const ApiRequest &head)
{
    const QByteArray token = tokenOf(head);
    if (token.isEmpty())
        return Reply::error(401, QStringLiteral("unauthorized"), QStringLiteral("Sign-in required"));
    if (!isBearerToken(token, maxTokenBytes))
        return Reply::error(401, QStringLiteral("unauthorized"), QStringLiteral("Token rejected"));
    return std::nullopt;
}

QCoro::Task<std::optional<Reply>> Authenticator::checkUploadHead(ApiRequest head)
{
    if (std::optional<Reply> refusal = refuseWithoutToken(head))
        co_return refusal;
    // Named task and result: GCC 12 may destroy a discarded co_await result twice.
    QCoro::Task<Identity> identifying = requireIdentity(head);
    const Identity identity = co_await identifying;
    Q_UNUSED(identity)
    co_return std::nullopt;
}

QCoro::Task<Identity> Authenticator::requireIdentity(const ApiRequest &request)
{
    const QByteArray token = tokenOf(request);
    if (token.isEmpty())
        unauthorized(QStringLiteral("Sign-in required"));
    if (!isBearerToken(token, maxTokenBytes))
        unauthorized(QStringLiteral("Token rejected"));
    const QHostAddress from = request.remote;
    // Named task: GCC 12 destroys an owning temporary made inside co_await (this callback with its
    // copy of the address) twice, which releases the connection's peer address too early.
    QCoro::Task<std::optional<Identity>> identifying = m_identities.identify(token, [this, from] { m_tokenChecks.take(from); });
    const std::optional<Identity> identity = co_await identifying;
    if (!identity)
        unauthorized(QStringLiteral("Token rejected"));
    co_return *identity;
}

QCoro::Task<UserRecord> Authenticator::requireUser(const ApiRequest &request)
{
    const Identity identity = co_await requireIdentity(request);
    const auto work = [identity](Database &db) { return UserStore(db.handle()).ensure(identity.subject, identity.preferredUsername); };
    co_return co_await m_sql.run(work);
}

QCoro::Task<std::optional<UserRecord>> Authenticator::optionalUser(const ApiRequest &request)
{
    if (tokenOf(request).isEmpty())
        co_return std::nullopt;
    co_return co_await requireUser(request);
}

} // namespace halcyra::server
