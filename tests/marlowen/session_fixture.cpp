/*
 * Sets up a shared environment for session tests. It captures log output with debug enabled for
 * halcyra categories and starts two local servers, one standing in for the identity provider and
 * one for the service. The token endpoint is scripted to rotate refresh tokens and reject reused
 * ones, and register-oidc always answers 409. A Registry whose settings point at both servers is
 * installed as the global instance. The destructor clears the global instance and restores the
 * previous message handler and filter rules. Helpers load fixture files, store and read refresh
 * tokens through the credential service, and make the fake launcher complete each sign-in by
 * calling the redirect.
 */
#include "session_fixture.h"

#include "marlowen/services/session_credentials.h"
#include "providers/app_settings_provider.h"

#include "await_task.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QUrlQuery>

namespace halcyra::test {

namespace {
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    SessionFixture::logged().append(message);
}
} // namespace

// A function-local static, so it outlives each fixture; the constructor clears it. The message
// handler and the tests share this list.
QStringList &SessionFixture::logged()
{
    static QStringList lines;
    return lines;
}

SessionFixture::SessionFixture()
{
    logged().clear();
    QLoggingCategory::setFilterRules(QStringLiteral("halcyra.*.debug=true"));
    // The previous handler is kept so the destructor can put it back.
    m_previousHandler = qInstallMessageHandler(captureMessage);
    idp.listen();
    service.listen();
    // Queued scriptedTokenReplies are returned first, in order. Otherwise a refresh grant must
    // present a refresh-N token that has not been used before, or it gets the 400 invalid_grant
    // fixture. Every reply issued bumps the counter: the first is access-1 and refresh-1, and
    // presenting refresh-1 a second time then fails.
    idp.route("POST", QStringLiteral("/oauth/v2/token"), [this](const RecordedRequest &request) {
        if (!scriptedTokenReplies.isEmpty())
            return scriptedTokenReplies.takeFirst();
        const QUrlQuery form(QString::fromUtf8(request.body));
        if (form.queryItemValue(QStringLiteral("grant_type")) == u"refresh_token") {
            const QString presented = form.queryItemValue(QStringLiteral("refresh_token"));
            if (usedRefreshTokens.contains(presented) || !presented.startsWith(u"refresh-"))
                return ScriptedReply::json(fixture(QStringLiteral("token_invalid_grant.json")), 400);
            usedRefreshTokens.append(presented);
        }
        ++tokensIssued;
        return ScriptedReply::json(tokenReply(QStringLiteral("access-%1").arg(tokensIssued),
                                              QStringLiteral("refresh-%1").arg(tokensIssued), expiresIn));
    });
    // Registration always answers 409 with the conflict fixture.
    service.route("POST", QStringLiteral("/api/register-oidc"),
                  ScriptedReply::json(fixture(QStringLiteral("register_conflict.json")), 409));
    registry = std::make_unique<Registry>(fake.platform);
    registry->overrideWith(appSettingsProvider, [this](Ref &) {
        return std::make_shared<AppSettings>(AppSettings{.serviceUrl = service.baseUrl(),
                                                         .identityProviderUrl = idp.baseUrl(),
                                                         .clientId = QStringLiteral("halcyra-desktop")});
    });
    // Code that looks up the global registry now sees these settings. The destructor clears the
    // global before the registry is destroyed.
    Registry::setInstance(registry.get());
}

SessionFixture::~SessionFixture()
{
    Registry::setInstance(nullptr);
    registry.reset();
    qInstallMessageHandler(m_previousHandler);
    QLoggingCategory::setFilterRules(QString());
}

QByteArray SessionFixture::fixture(const QString &name)
{
    // HALCYRA_TEST_DATA is concatenated as a string literal, so fixture files live under its
    // account folder. A missing file aborts the run through qFatal.
    QFile file(QStringLiteral(HALCYRA_TEST_DATA "/account/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray SessionFixture::tokenReply(const QString &access, const QString &refresh, int expiresIn)
{
    // Fills the @ACCESS@, @REFRESH@ and @EXPIRES@ placeholders in the reply template.
    return fixture(QStringLiteral("token_reply.json"))
            .replace("@ACCESS@", access.toUtf8())
            .replace("@REFRESH@", refresh.toUtf8())
            .replace("@EXPIRES@", QByteArray::number(expiresIn));
}

void SessionFixture::storeRefreshToken(const QString &token)
{
    // Goes through the same credential service as production code, on the fake platform's storage.
    awaitTask(SessionCredentialsService(const_cast<Platform &>(fake.platform)).storeRefreshToken(token));
}

std::optional<QString> SessionFixture::storedRefreshToken() const
{
    return awaitTask(SessionCredentialsService(const_cast<Platform &>(fake.platform)).loadRefreshToken());
}

void SessionFixture::answerSignInsWithCode()
{
    // Each address the launcher opens triggers a GET to its redirect_uri carrying code "code-1"
    // and the state from the authorization query.
    fake.urlLauncher->onOpen = [this](const QUrl &authorization) {
        const QUrlQuery query(authorization);
        // FullyDecoded turns the percent-encoded redirect_uri back into a URL before its host is
        // replaced with 127.0.0.1.
        QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        redirect.setHost(QStringLiteral("127.0.0.1"));
        redirect.setQuery(QUrlQuery{{QStringLiteral("code"), QStringLiteral("code-1")},
                                    {QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"))}});
        QNetworkReply *reply = m_browser.get(QNetworkRequest(redirect));
        // The reply deletes itself once finished; nothing reads its result.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    };
}

} // namespace halcyra::test
