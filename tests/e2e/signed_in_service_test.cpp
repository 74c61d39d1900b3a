// The signed-in fixture itself: the app renews the listener's token at the provider the
// service trusts, registers with the real service, and the service takes the token.
#include "marlowen/providers/providers.h"
#include "providers/proxy_api_provider.h"
#include "services/proxy_api.h"

#include "fake_platform.h"
#include "signed_in_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

using namespace halcyra;
using namespace halcyra::test;

class SignedInServiceTest : public QObject {
    Q_OBJECT

    SignedInService service;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(service.start(), qPrintable(service.error())); }

    void theAccountHoldsARenewedTokenAndTheRegisteredUser()
    {
        FakePlatform fake;
        Registry registry(fake.platform);
        service.useIn(registry);
        QVERIFY2(service.signIn(registry), qPrintable(service.error()));
        const MarlowenState &account = registry.read(storeProvider)->state();
        QVERIFY(account.isOidcAuthenticated());
        // Renewed at the provider's token endpoint, not the fixed token of calls without the app.
        QVERIFY(account.accessToken && account.accessToken->startsWith(u"issued-access-"));
        QCOMPARE(account.user.username, QString::fromLatin1(SignedInService::username));
        QVERIFY(service.identityProvider().tokensIssued() >= 1);
    }

    // The relay is a signed-in call: the account's token opens it, a token the provider
    // never issued does not.
    void theServiceTakesTheAccountsToken_data()
    {
        QTest::addColumn<bool>("useAccountToken");
        QTest::addColumn<int>("status");
        QTest::newRow("the account's token") << true << 200;
        QTest::newRow("a token never issued") << false << 401;
    }
    void theServiceTakesTheAccountsToken()
    {
        QFETCH(bool, useAccountToken);
        QFETCH(int, status);
        FakePlatform fake;
        Registry registry(fake.platform);
        service.useIn(registry);
        QVERIFY2(service.signIn(registry), qPrintable(service.error()));
        const QString token = useAccountToken ? *registry.read(storeProvider)->state().accessToken : QStringLiteral("made-up");
        const QUrl relay = registry.read(proxyApiProvider)->relayUrl(token, service.stationUrl(QStringLiteral("lofi")));

        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(relay)));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished() || reply->bytesAvailable() > 0, 15000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        reply->abort();
    }
};

QTEST_GUILESS_MAIN(SignedInServiceTest)
#include "signed_in_service_test.moc"
