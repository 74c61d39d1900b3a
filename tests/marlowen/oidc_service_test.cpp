/*
 * Tests the OIDC sign-in and token renewal service against a local HTTP server acting as the
 * identity provider, a fake platform whose URL launcher records each address it is asked to open,
 * and virtual time. A test starts login() or refresh() as a task. It then reads the authorization
 * URL the service opened to learn the loopback redirect port, the state and the code challenge,
 * and plays the browser by sending GETs to that port. The assertions cover the exact query and
 * form bytes, the pages returned to the browser, error types and messages, and token expiry
 * counted on the virtual clock. They also check that the listener port is released and no timers
 * remain once a task ends. init() builds fresh fixtures for every test, and cleanup() tears them
 * down in the reverse order.
 */
#include "core/errors.h"
#include "core/registry.h"
#include "core/virtual_scheduler.h"
#include "marlowen/providers/oidc_service_provider.h"
#include "providers/app_settings_provider.h"
#include "marlowen/services/oidc_form_encoding.h"
#include "marlowen/services/oidc_service.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

namespace {

// Token endpoint on the test provider. Both the code exchange and renewal are expected to POST
// here, so requestsTo(tokenPath) counts both.
const QString tokenPath = QStringLiteral("/oauth/v2/token");
// Default scripted token reply. Its expires_in of 3600 is why signInWithCode expects expiresAt to
// be the virtual now plus 3600 seconds.
const QByteArray tokenReply =
    R"({"access_token":"at-1","refresh_token":"rt-1","id_token":"idt","expires_in":3600,"token_type":"Bearer"})";
// The exact page the listener must return for a callback that carries a code. It is compared
// character for character.
const QString successPage = QStringLiteral(
    "<html><body><h2>Authentication successful</h2><p>You can close this tab and return to Halcyra Radio.</p>"
    "<script>window.close();</script></body></html>");

// Expected page for an error callback. shownError must already be in the HTML-escaped form the
// listener is expected to produce, as the escaping row of callbackWithoutUsableCodeFails shows.
QString failurePage(const QString &shownError)
{
    return QStringLiteral("<html><body><h2>Authentication failed</h2><p>") + shownError
        + QStringLiteral("</p></body></html>");
}

// Takes the query in fully encoded form so tests can compare the raw bytes, including parameter
// order and the choice of percent escapes.
QByteArray rawQuery(const QUrl &url)
{
    return url.query(QUrl::FullyEncoded).toLatin1();
}

// Decodes the query with the same form decoder the service code uses and returns the first value
// for key. An absent key gives an empty string.
QString queryValue(const QUrl &url, const QString &key)
{
    return formValue(formDecode(rawQuery(url)), key).value_or(QString());
}

// Port of the app's loopback listener, read from the redirect_uri inside the authorization URL.
// QUrl::port() gives -1 when there is none, which the quint16 return turns into 65535.
quint16 redirectPort(const QUrl &authorizationUrl)
{
    return QUrl(queryValue(authorizationUrl, QStringLiteral("redirect_uri"))).port();
}

// The listener counts as closed exactly when a fresh server can bind the same loopback port. The
// probe closes again when it goes out of scope.
bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress(QHostAddress::LocalHost), port);
}

// PKCE S256 derivation: SHA-256 of the verifier's UTF-8 bytes, base64url without padding. The
// 32-byte digest always gives 43 characters.
QString s256(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Returns the AppError message a finished task failed with, or a marker text if it succeeded.
// Exceptions of other types escape to QtTest as a failure.
template<typename T>
QString failureMessage(const std::shared_ptr<TaskProbe<T>> &probe)
{
    try {
        probe->result();
    } catch (const AppError &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class OidcServiceTest : public QObject {
    Q_OBJECT
private:
    // Replaces the clock and timers the service sees, so tests move time explicitly. It is created
    // first and destroyed last, so it outlives everything that schedules on it.
    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<TestHttpServer> idp;
    // Service under test. Tests that need another client id or provider address replace it with
    // makeService().
    std::unique_ptr<OidcService> service;

    // Wires a service to the fake platform's HTTP client and URL launcher. The default client id
    // matches the one init() uses.
    std::unique_ptr<OidcService> makeService(const QUrl &providerUrl, const QString &clientId = u"halcyra-desktop"_qs)
    {
        return std::make_unique<OidcService>(OidcSettings{.identityProviderUrl = providerUrl, .clientId = clientId},
                                             platform->platform.http(), *platform->urlLauncher);
    }

    // The browser's side: a plain GET on the app's listener.
    HttpResponse browse(quint16 port, const QString &pathAndQuery)
    {
        HttpRequest request{.url = QUrl(u"http://127.0.0.1:"_qs + QString::number(port) + pathAndQuery)};
        return awaitTask(platform->platform.http().send(request));
    }

    // Most recent address handed to the launcher. With none recorded, QList::value(-1) returns an
    // empty QUrl rather than failing.
    QUrl lastOpened() const { return platform->urlLauncher->opened.value(platform->urlLauncher->opened.size() - 1); }

private Q_SLOTS:
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        platform = std::make_unique<FakePlatform>();
        idp = std::make_unique<TestHttpServer>();
        // The provider must be listening before baseUrl() gives a usable address for the service.
        QVERIFY(idp->listen());
        idp->route("POST", tokenPath, ScriptedReply::json(tokenReply));
        service = makeService(QUrl(idp->baseUrl()));
    }
    void cleanup()
    {
        // The service goes first so any sign-in it still holds ends and frees its port before the
        // servers, platform and clock it relies on are destroyed.
        service.reset();
        // A sign-in left waiting by a failed check ends now, with its port, not in a later test.
        QCoreApplication::processEvents();
        idp.reset();
        platform.reset();
        time.reset();
    }

    // Each row gives a client id, the bytes it must become in the authorization query, and the
    // path the browser returns to. In the second row, space becomes '+', '/' becomes %2F, '&'
    // becomes %26, '=' becomes %3D, and é becomes its UTF-8 bytes %C3%A9.
    void signInWithCode_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QByteArray>("encodedClientId");
        QTest::addColumn<QString>("callbackPath");
        QTest::addRow("plain client id, root path") << u"halcyra-desktop"_qs << QByteArray("halcyra-desktop") << u"/"_qs;
        QTest::addRow("client id needing form encoding, other path")
            << u"my app/1&x=é"_qs << QByteArray("my+app%2F1%26x%3D%C3%A9") << u"/callback"_qs;
    }
    void signInWithCode()
    {
        QFETCH(QString, clientId);
        QFETCH(QByteArray, encodedClientId);
        QFETCH(QString, callbackPath);
        service = makeService(QUrl(idp->baseUrl()), clientId);

        // The authorization URL has already been handed to the launcher when startTask returns, as
        // the size check on the next line requires.
        auto probe = startTask(service->login());
        QCOMPARE(platform->urlLauncher->opened.size(), 1);
        const QUrl url = lastOpened();
        // The authorize endpoint is the provider base URL with /oauth/v2/authorize appended.
        QCOMPARE(url.adjusted(QUrl::RemoveQuery), idp->url(u"/oauth/v2/authorize"_qs));

        // Exactly the seven parameters, in order, form-encoded.
        const quint16 port = redirectPort(url);
        QVERIFY(port > 0);
        const QString state = queryValue(url, u"state"_qs);
        const QString challenge = queryValue(url, u"code_challenge"_qs);
        // A 22-character state is 16 random bytes in base64url without padding. The 43-character
        // challenge is the encoded SHA-256 digest.
        QVERIFY2(QRegularExpression(u"^[A-Za-z0-9_-]{22}$"_qs).match(state).hasMatch(), qPrintable(state));
        QVERIFY2(QRegularExpression(u"^[A-Za-z0-9_-]{43}$"_qs).match(challenge).hasMatch(), qPrintable(challenge));
        const QByteArray expectedQuery = "client_id=" + encodedClientId
            + "&response_type=code&redirect_uri=http%3A%2F%2Flocalhost%3A" + QByteArray::number(port)
            + "&scope=openid+profile+email+offline_access&state=" + state.toLatin1()
            + "&code_challenge=" + challenge.toLatin1() + "&code_challenge_method=S256";
        QCOMPARE(rawQuery(url), expectedQuery);
        // The task stays pending until the browser comes back.
        QVERIFY(!probe->done);

        // The browser comes back with the code: success page, then the code exchange.
        const HttpResponse page = browse(port, callbackPath + u"?code=the+code%2F1&state="_qs + state);
        QCOMPARE(page.statusCode, 200);
        QCOMPARE(page.header("Content-Type"), QByteArray("text/html"));
        QCOMPARE(page.text(), successPage);
        QVERIFY(waitFor(probe));
        const OidcTokens tokens = probe->result();
        // Virtual time does not move during the exchange, so the expiry is exactly now plus the
        // reply's 3600 seconds.
        QCOMPARE(tokens, (OidcTokens{.accessToken = u"at-1"_qs, .refreshToken = u"rt-1"_qs,
                                     .expiresAt = time->scheduler.now().addSecs(3600), .idToken = u"idt"_qs}));

        const auto exchanges = idp->requestsTo(tokenPath);
        QCOMPARE(exchanges.size(), 1);
        const RecordedRequest &exchange = exchanges.first();
        // The client is public: it sends no Authorization header, and its client_id travels in the
        // form body instead.
        QCOMPARE(exchange.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(!hasHeader(exchange.headers, "Authorization"));
        const FormFields form = formDecode(exchange.body);
        const QString verifier = formValue(form, u"code_verifier"_qs).value_or(QString());
        // The verifier is 43 characters, and its S256 value must equal the challenge sent earlier.
        // This ties the exchange to this particular authorization request.
        QCOMPARE(verifier.size(), 43);
        QCOMPARE(s256(verifier), challenge);
        // Field order matters for this comparison. redirect_uri must repeat the authorization
        // request's value exactly.
        QCOMPARE(form, (FormFields{{u"grant_type"_qs, u"authorization_code"_qs},
                                   {u"client_id"_qs, clientId},
                                   {u"code"_qs, u"the code/1"_qs},
                                   {u"redirect_uri"_qs, u"http://localhost:"_qs + QString::number(port)},
                                   {u"code_verifier"_qs, verifier}}));
        // A successful sign-in releases its listener port.
        QVERIFY(portIsFree(port));
    }

    // Each row is a request with neither a code nor an error, including one that carries only the
    // right state. STATE is replaced with the real value.
    void requestsWithoutCodeOrErrorKeepWaiting_data()
    {
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addRow("site icon") << u"/favicon.ico"_qs;
        QTest::addRow("state alone") << u"/?state=STATE"_qs;
        QTest::addRow("other parameters") << u"/callback?foo=bar"_qs;
    }
    void requestsWithoutCodeOrErrorKeepWaiting()
    {
        QFETCH(QString, pathAndQuery);
        auto probe = startTask(service->login());
        const quint16 port = redirectPort(lastOpened());
        const QString state = queryValue(lastOpened(), u"state"_qs);

        // Stays just under the 300-second inactivity limit that
        // noCallbackTimesOutAfterInactivityLimit pins down.
        time->scheduler.advance(299s);
        const HttpResponse notFound = browse(port, QString(pathAndQuery).replace(u"STATE"_qs, state));
        // Such requests get a 404 "not found" body and leave the sign-in running.
        QCOMPARE(notFound.statusCode, 404);
        QCOMPARE(notFound.text(), u"not found"_qs);
        // The request started the inactivity limit again.
        time->scheduler.advance(299s);
        // Lets any due timer fire. By now 598 seconds have passed since login, so the task is
        // still pending only because the request restarted the limit.
        QCoreApplication::processEvents();
        QVERIFY(!probe->done);

        // A real callback still works after the ignored request.
        QCOMPARE(browse(port, u"/?code=c&state="_qs + state).statusCode, 200);
        QVERIFY(waitFor(probe));
        QCOMPARE(probe->result().accessToken, u"at-1"_qs);
    }

    void endlessRequestHeadIsCutOff()
    {
        auto probe = startTask(service->login());
        const quint16 port = redirectPort(lastOpened());
        const QString state = queryValue(lastOpened(), u"state"_qs);

        // A head that never ends: after 16 KiB the listener stops buffering and answers.
        QTcpSocket flood;
        flood.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(flood.waitForConnected(5000));
        // The request line carries a code but no state, and the head is never ended by a blank
        // line.
        flood.write("GET /?code=x HTTP/1.1\r\n");
        const QByteArray line = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
        // Twenty lines of 1012 bytes each come to about 20 KB, past the 16 KiB cap.
        for (int i = 0; i < 20; ++i)
            flood.write(line);
        QByteArray answer;
        // Accumulates partial reads across retries until the reply starts with the 404 status
        // line, giving up after ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT((answer += flood.readAll()).startsWith("HTTP/1.1 404"), 10000);

        // The cut-off connection does not end the sign-in; a proper callback still succeeds.
        QCOMPARE(browse(port, u"/?code=c&state="_qs + state).statusCode, 200);
        QVERIFY(waitFor(probe));
        QCOMPARE(probe->result().accessToken, u"at-1"_qs);
    }

    // Each row gives a callback, the page the browser must see, and the message the task must fail
    // with.
    void callbackWithoutUsableCodeFails_data()
    {
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("message");
        QTest::addRow("error with the right state")
            << u"/?error=access_denied&state=STATE"_qs << failurePage(u"access_denied"_qs)
            << u"Authentication failed: no code received"_qs;
        // The error text is HTML-escaped in the page: < > & " and ' become entities.
        QTest::addRow("error text is escaped")
            << u"/cb?error=%3Cb%3E+%26%22x%27&state=STATE"_qs << failurePage(u"&lt;b&gt; &amp;&quot;x&#39;"_qs)
            << u"Authentication failed: no code received"_qs;
        // An error without a state still gets the failure page. The sign-in ends only at the
        // inactivity limit, hence the timed-out message.
        QTest::addRow("error without state")
            << u"/?error=access_denied"_qs << failurePage(u"access_denied"_qs) << u"Authentication failed: timed out"_qs;
        // A code with the wrong state still gets the success page, but the task fails with a state
        // mismatch and no exchange happens.
        QTest::addRow("code with a wrong state")
            << u"/?code=c&state=other"_qs << successPage << u"Authentication failed: state mismatch"_qs;
        QTest::addRow("code without state")
            << u"/?code=c"_qs << successPage << u"Authentication failed: state mismatch"_qs;
    }
    void callbackWithoutUsableCodeFails()
    {
        QFETCH(QString, pathAndQuery);
        QFETCH(QString, page);
        QFETCH(QString, message);
        auto probe = startTask(service->login());
        const quint16 port = redirectPort(lastOpened());
        const QString state = queryValue(lastOpened(), u"state"_qs);

        const HttpResponse reply = browse(port, QString(pathAndQuery).replace(u"STATE"_qs, state));
        QCOMPARE(reply.statusCode, 200);
        QCOMPARE(reply.header("Content-Type"), QByteArray("text/html"));
        QCOMPARE(reply.text(), page);
        QVERIFY(waitFor(probe));
        QCOMPARE(failureMessage(probe), message);
        // No row ever reaches the token endpoint.
        QVERIFY(idp->requestsTo(tokenPath).isEmpty());
        QVERIFY(portIsFree(port));
    }

    void noCallbackTimesOutAfterInactivityLimit()
    {
        auto probe = startTask(service->login());
        const quint16 port = redirectPort(lastOpened());
        // One second short of the limit, with due timers given a chance to fire, the task must
        // still be pending.
        time->scheduler.advance(299s);
        QCoreApplication::processEvents();
        QVERIFY(!probe->done);

        // Reaching exactly 300 seconds with no request ends the sign-in.
        time->scheduler.advance(1s);
        QVERIFY(waitFor(probe));
        QVERIFY_THROWS_EXCEPTION(AppError, probe->result());
        // errorText prefixes the AppError message with "Exception: ".
        QCOMPARE(errorText(probe->error), u"Exception: Authentication failed: timed out"_qs);
        QVERIFY(idp->requestsTo(tokenPath).isEmpty());
        QVERIFY(portIsFree(port));
    }

    void launcherFailureClosesListener()
    {
        // Makes the launcher report failure. It still records the URL, which the port check below
        // relies on.
        platform->urlLauncher->succeeds = false;
        auto probe = startTask(service->login());
        QVERIFY(waitFor(probe));
        QCOMPARE(failureMessage(probe), u"Could not open browser for authentication"_qs);
        QVERIFY(portIsFree(redirectPort(lastOpened())));
        // A failed launch leaves neither a listener nor an inactivity timer behind.
        QCOMPARE(time->scheduler.pendingTimers(), 0);
    }

    // The 201 row carries a valid token body, so it fails only because the status is not 200.
    void codeExchangeFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("invalid grant") << 400 << QByteArray(R"({"error":"invalid_grant"})");
        QTest::addRow("server error, empty body") << 500 << QByteArray();
        QTest::addRow("only 200 is success") << 201 << tokenReply;
    }
    void codeExchangeFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        idp->route("POST", tokenPath, ScriptedReply::json(body, status));
        auto probe = startTask(service->login());
        const quint16 port = redirectPort(lastOpened());
        browse(port, u"/?code=c&state="_qs + queryValue(lastOpened(), u"state"_qs));
        QVERIFY(waitFor(probe));
        // The message is the fixed prefix plus the raw reply body. The empty-body row gives just
        // "Token exchange failed: ".
        QCOMPARE(failureMessage(probe), u"Token exchange failed: "_qs + QString::fromUtf8(body));
        QVERIFY(portIsFree(port));
    }

    void unreachableTokenEndpointPassesSocketError()
    {
        // Binds a free loopback port and closes it again, so nothing is listening at deadUrl.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress(QHostAddress::LocalHost)));
        const QUrl deadUrl(u"http://127.0.0.1:"_qs + QString::number(gone.serverPort()));
        gone.close();
        service = makeService(deadUrl);
        auto probe = startTask(service->refresh(u"rt"_qs));
        QVERIFY(waitFor(probe));
        // A connection failure reaches the caller as a SocketError.
        QVERIFY_THROWS_EXCEPTION(SocketError, probe->result());
    }

    void concurrentSignInsAreIndependent()
    {
        auto first = startTask(service->login());
        auto second = startTask(service->login());
        QCOMPARE(platform->urlLauncher->opened.size(), 2);
        const QUrl firstUrl = platform->urlLauncher->opened.at(0);
        const QUrl secondUrl = platform->urlLauncher->opened.at(1);
        // Each sign-in gets its own listener port, state and PKCE pair.
        QVERIFY(redirectPort(firstUrl) != redirectPort(secondUrl));
        QVERIFY(queryValue(firstUrl, u"state"_qs) != queryValue(secondUrl, u"state"_qs));
        QVERIFY(queryValue(firstUrl, u"code_challenge"_qs) != queryValue(secondUrl, u"code_challenge"_qs));

        // Each listener accepts only its own state.
        browse(redirectPort(secondUrl), u"/?code=c2&state="_qs + queryValue(secondUrl, u"state"_qs));
        // Finishing the second sign-in leaves the first one waiting.
        QVERIFY(waitFor(second));
        QVERIFY(!first->done);
        browse(redirectPort(firstUrl), u"/?code=c1&state="_qs + queryValue(firstUrl, u"state"_qs));
        QVERIFY(waitFor(first));
        QCOMPARE(first->result().accessToken, u"at-1"_qs);
        QCOMPARE(second->result().accessToken, u"at-1"_qs);
        const auto exchanges = idp->requestsTo(tokenPath);
        QCOMPARE(exchanges.size(), 2);
        // Exchanges are recorded in the order the callbacks arrived, not the order the sign-ins
        // started.
        QCOMPARE(formValue(formDecode(exchanges.at(0).body), u"code"_qs), u"c2"_qs);
        QCOMPARE(formValue(formDecode(exchanges.at(1).body), u"code"_qs), u"c1"_qs);
    }

    void destroyingServiceEndsWaitingSignIn()
    {
        auto probe = startTask(service->login());
        const quint16 port = redirectPort(lastOpened());
        // Destroys the service while its sign-in waits for the browser.
        service.reset();
        QVERIFY(waitFor(probe));
        // The pending task fails with StateError, and the port and inactivity timer are released.
        QVERIFY_THROWS_EXCEPTION(StateError, probe->result());
        QVERIFY(portIsFree(port));
        QCOMPARE(time->scheduler.pendingTimers(), 0);
    }

    // Refused addresses include plain http to a host other than loopback, non-http schemes, a
    // javascript URL, userinfo credentials, and an empty address. The test provider itself is
    // plain http on 127.0.0.1.
    void unsafeProviderAddressIsRefused_data()
    {
        QTest::addColumn<QString>("providerUrl");
        QTest::addRow("plain http to another host") << u"http://idp.example"_qs;
        QTest::addRow("other scheme") << u"ftp://127.0.0.1"_qs;
        QTest::addRow("script") << u"javascript:alert(1)"_qs;
        QTest::addRow("credentials in the address") << u"https://user:pw@idp.example"_qs;
        QTest::addRow("empty") << QString();
    }
    void unsafeProviderAddressIsRefused()
    {
        QFETCH(QString, providerUrl);
        service = makeService(QUrl(providerUrl));
        auto login = startTask(service->login());
        auto renewal = startTask(service->refresh(u"rt"_qs));
        QVERIFY(waitFor(login));
        QVERIFY(waitFor(renewal));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, login->result());
        QVERIFY_THROWS_EXCEPTION(ArgumentError, renewal->result());
        // Both operations fail with ArgumentError before any browser is opened.
        QVERIFY(platform->urlLauncher->opened.isEmpty());
    }

    void httpsProviderIsOpenedInBrowser()
    {
        // With the launcher failing, the recorded address can be checked without any network
        // traffic.
        platform->urlLauncher->succeeds = false; // nothing leaves this machine
        service = makeService(QUrl(u"https://idp.example/base"_qs));
        auto probe = startTask(service->login());
        QVERIFY(waitFor(probe));
        QCOMPARE(failureMessage(probe), u"Could not open browser for authentication"_qs);
        // The base path /base is kept, and the authorize path is appended after it.
        QCOMPARE(lastOpened().adjusted(QUrl::RemoveQuery), QUrl(u"https://idp.example/base/oauth/v2/authorize"_qs));
    }

    void renewalPostsRefreshGrant()
    {
        const OidcTokens tokens = awaitTask(service->refresh(u"rt old/1"_qs));
        QCOMPARE(tokens.refreshToken, u"rt-1"_qs);
        const auto renewals = idp->requestsTo(tokenPath);
        QCOMPARE(renewals.size(), 1);
        QCOMPARE(renewals.first().method, QByteArray("POST"));
        QCOMPARE(renewals.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(!hasHeader(renewals.first().headers, "Authorization"));
        // The exact body shows field order, the default client id, and "rt old/1" encoded as
        // rt+old%2F1.
        QCOMPARE(renewals.first().body,
                 QByteArray("grant_type=refresh_token&client_id=halcyra-desktop&refresh_token=rt+old%2F1"));
    }

    void renewalReadsReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("refreshToken");
        QTest::addColumn<std::optional<int>>("expiresInSeconds");
        QTest::addRow("rotated") << tokenReply << u"rt-1"_qs << std::optional<int>(3600);
        // A reply without refresh_token keeps the token that was passed to refresh().
        QTest::addRow("not rotated: the old one stays")
            << QByteArray(R"({"access_token":"at-2","expires_in":60})") << u"rt-old"_qs << std::optional<int>(60);
        // A null refresh_token counts as absent. With no expires_in, there is no expiry.
        QTest::addRow("null refresh token: the old one stays, no expiry")
            << QByteArray(R"({"access_token":"at-2","refresh_token":null})") << u"rt-old"_qs << std::optional<int>();
    }
    void renewalReadsReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, refreshToken);
        QFETCH(std::optional<int>, expiresInSeconds);
        // The reply arrives 10 s after the request left: the expiry counts from the reply.
        idp->route("POST", tokenPath, [this, body](const RecordedRequest &) {
            time->scheduler.advance(10s);
            return ScriptedReply::json(body);
        });
        const QDateTime sentAt = time->scheduler.now();
        const OidcTokens tokens = awaitTask(service->refresh(u"rt-old"_qs));
        QCOMPARE(tokens.refreshToken, refreshToken);
        QCOMPARE(tokens.expiresAt.has_value(), expiresInSeconds.has_value());
        if (expiresInSeconds)
            QCOMPARE(*tokens.expiresAt, sentAt.addSecs(10 + *expiresInSeconds));
    }

    void renewalFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("invalid grant") << 400 << QByteArray(R"({"error":"invalid_grant","error_description":"grant request is invalid"})");
        QTest::addRow("unauthorized, empty body") << 401 << QByteArray();
        // A 204 with an empty body still fails, because only 200 counts as success.
        QTest::addRow("only 200 is success") << 204 << QByteArray();
    }
    void renewalFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        idp->route("POST", tokenPath, ScriptedReply::json(body, status));
        auto probe = startTask(service->refresh(u"rt"_qs));
        QVERIFY(waitFor(probe));
        // The failure message is the fixed prefix plus the raw reply body.
        QCOMPARE(failureMessage(probe), u"Token refresh failed: "_qs + QString::fromUtf8(body));
    }

    // All three bodies come back with status 200, so the only failure is the reply's shape, which
    // must surface as FormatError.
    void malformedReplyPassesFormatError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("not JSON") << QByteArray("<html>oops</html>");
        QTest::addRow("JSON array") << QByteArray("[]");
        QTest::addRow("access token missing") << QByteArray(R"({"refresh_token":"rt"})");
    }
    void malformedReplyPassesFormatError()
    {
        QFETCH(QByteArray, body);
        idp->route("POST", tokenPath, ScriptedReply::json(body));
        auto probe = startTask(service->refresh(u"rt"_qs));
        QVERIFY(waitFor(probe));
        QVERIFY_THROWS_EXCEPTION(FormatError, probe->result());
    }

    void providerBuildsOneServiceFromSettings()
    {
        QProcessEnvironment environment;
        // The trailing slash on the provider address must not break the token path, since the
        // renewal below has to reach it.
        environment.insert(QStringLiteral("HALCYRA_IDP_URL"), idp->baseUrl() + u'/');
        environment.insert(QStringLiteral("HALCYRA_CLIENT_ID"), QStringLiteral("client-from-env"));
        Registry registry(platform->platform);
        // Settings come from this environment instead of the process environment.
        registry.overrideWith(appSettingsProvider, [environment](Ref &) {
            return std::make_shared<AppSettings>(AppSettings::fromBuildAndEnvironment(environment));
        });
        const auto first = registry.read(oidcServiceProvider);
        // Reading the provider twice yields the same instance.
        QCOMPARE(registry.read(oidcServiceProvider).get(), first.get());
        awaitTask(first->refresh(u"rt"_qs));
        const auto renewals = idp->requestsTo(tokenPath);
        QCOMPARE(renewals.size(), 1);
        // The client id comes from HALCYRA_CLIENT_ID.
        QCOMPARE(formValue(formDecode(renewals.first().body), u"client_id"_qs), u"client-from-env"_qs);
    }
};

QTEST_GUILESS_MAIN(OidcServiceTest)
#include "oidc_service_test.moc"
