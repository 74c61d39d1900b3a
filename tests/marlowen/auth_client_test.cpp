// The account's HTTP client: bearer tokens, one shared renewal for every 401 waiting at that
// moment, one replay per request.
#include "core/errors.h"
#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"
#include "marlowen/services/sync_api.h"

#include "await_task.h"
#include "session_fixture.h"

#include <QTemporaryFile>
#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

// Each slot drives the account's HttpClient against the fixture's scripted service; the fixture
// issues tokens numbered from 1 ("access-1", "refresh-1"), counts them in tokensIssued and records
// token requests, so tests can count renewals and see which token each request carried.
class AuthClientTest : public QObject {
    Q_OBJECT
private:
    // Rebuilt in init for every slot, so routes, tokens and recorded requests never carry over
    // from one test to the next.
    std::unique_ptr<SessionFixture> f;

    // The account state, the HTTP client and the session-expired flag, each read from the
    // fixture's provider registry.
    MarlowenNotifier &account() { return *f->registry->read(storeProvider); }
    HttpClient &client() { return *f->registry->read(authClientProvider); }
    bool sessionExpired() { return f->registry->read(sessionExpiredProvider)->state().expired; }

    // The service accepts only the newest access token the provider issued.
    void serviceAcceptsCurrentTokenOnly(const QString &path)
    {
        // The route serves every method, and the check runs per request against the current
        // tokensIssued, so each renewal makes all older tokens fail: before any renewal every
        // request gets 401, and after the first only "Bearer access-1" gets 200.
        f->service.route("*", path, [this](const RecordedRequest &request) {
            const QByteArray expected = "Bearer access-" + QByteArray::number(f->tokensIssued);
            // The tokensIssued > 0 guard keeps a literal "access-0" from passing before any token
            // was issued.
            return request.header("Authorization") == expected && f->tokensIssued > 0
                    ? ScriptedReply::json(R"([])")
                    : ScriptedReply::json(R"({"error":"unauthorized","message":"Invalid token"})", 401);
        });
    }

    // The keychain holds "refresh-0" and the account carries the access token "stale", which
    // serviceAcceptsCurrentTokenOnly refuses, so the first request must renew.
    void signedInWithStaleToken()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        account().setOidcTokens(QStringLiteral("stale"), std::nullopt, QStringLiteral("refresh-0"));
    }

    // A request with only its URL set, aimed at the scripted service.
    HttpRequest get(const QString &path) { return HttpRequest{.url = f->service.url(path)}; }

private Q_SLOTS:
    void init() { f = std::make_unique<SessionFixture>(); }
    void cleanup() { f.reset(); }

    // All twenty requests are started before any finishes, so their 401s arrive while a renewal is
    // pending and must share it.
    void twentyConcurrent401sShareOneRenewal()
    {
        serviceAcceptsCurrentTokenOnly(QStringLiteral("/api/my-stations"));
        signedInWithStaleToken();
        QList<std::shared_ptr<TaskProbe<HttpResponse>>> probes;
        for (int i = 0; i < 20; ++i)
            probes.append(startTask(client().send(get(QStringLiteral("/api/my-stations")))));
        for (const auto &probe : probes)
            QVERIFY(waitFor(probe));

        // Exactly one token request for twenty 401s.
        QCOMPARE(f->tokenRequests().size(), 1);
        const auto sent = f->service.requestsTo(QStringLiteral("/api/my-stations"));
        // Twenty first attempts with "stale" plus twenty replays, so each request is replayed
        // exactly once.
        QCOMPARE(sent.size(), 40);
        int replays = 0;
        for (const auto &request : sent)
            replays += request.header("Authorization") == "Bearer access-1";
        QCOMPARE(replays, 20);
        for (const auto &probe : probes)
            QCOMPARE(probe->result().statusCode, 200);
        // The rotated refresh token from the single renewal replaces "refresh-0" in the keychain.
        QCOMPARE(f->storedRefreshToken(), std::optional<QString>(QStringLiteral("refresh-1")));
        QVERIFY(!sessionExpired());
    }

    // Setting another stale access token without a refresh token forces a second renewal, whose
    // form body must carry "refresh-1" from the first renewal rather than the original
    // "refresh-0".
    void aLaterRenewalPresentsTheRotatedToken()
    {
        serviceAcceptsCurrentTokenOnly(QStringLiteral("/api/my-stations"));
        signedInWithStaleToken();
        QCOMPARE(awaitTask(client().send(get(QStringLiteral("/api/my-stations")))).statusCode, 200);
        account().setOidcTokens(QStringLiteral("stale-again"), std::nullopt, std::nullopt);
        QCOMPARE(awaitTask(client().send(get(QStringLiteral("/api/my-stations")))).statusCode, 200);
        const auto tokenRequests = f->tokenRequests();
        QCOMPARE(tokenRequests.size(), 2);
        QVERIFY(tokenRequests.last().body.contains("refresh_token=refresh-1"));
    }

    // No token and an empty token both send no Authorization header; a non-empty token replaces
    // any header the caller set.
    void authorizationHeader_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QByteArray>("expected");
        QTest::addRow("no token: no header") << std::optional<QString>() << QByteArray();
        QTest::addRow("empty token: no header") << std::optional<QString>(QString()) << QByteArray();
        QTest::addRow("token replaces the caller's") << std::optional<QString>(QStringLiteral("t1")) << QByteArray("Bearer t1");
    }
    void authorizationHeader()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(QByteArray, expected);
        f->service.route("GET", QStringLiteral("/api/radio/tags"), ScriptedReply::json("[]"));
        if (token)
            account().setOidcTokens(*token, std::nullopt, std::nullopt);
        HttpRequest request = get(QStringLiteral("/api/radio/tags"));
        // The caller's own header is added only when a token is set, so the expected "Bearer t1"
        // shows the client's value winning over it.
        if (token && !token->isEmpty())
            request.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer callers-own")));
        awaitTask(client().send(request));
        QCOMPARE(f->service.requests().last().header("Authorization"), expected);
    }

    // A 401 on an upload still renews the access token, but the upload is not sent again and its
    // 401 reaches the caller.
    void multipartUploadIsRenewedButNotReplayed()
    {
        serviceAcceptsCurrentTokenOnly(QStringLiteral("/api/recordings/r1"));
        signedInWithStaleToken();
        QTemporaryFile file;
        // The file is written and closed so that the upload reads its content from the path.
        QVERIFY(file.open());
        file.write("audio");
        file.close();
        const HttpResponse response = awaitTask(client().upload(
                HttpRequest{.method = "PUT", .url = f->service.url(QStringLiteral("/api/recordings/r1"))},
                {{"title", "x"}}, MultipartFile{.fieldName = "file", .path = file.fileName(), .fileName = QStringLiteral("a.mp3")}));
        QCOMPARE(response.statusCode, 401);
        QCOMPARE(f->service.requestsTo(QStringLiteral("/api/recordings/r1")).size(), 1);
        QCOMPARE(f->tokenRequests().size(), 1);
        QCOMPARE(account().state().accessToken, std::optional<QString>(QStringLiteral("access-1")));
    }

    // The route refuses every token, so after one renewal and one replay the replay's 401 is
    // returned as it is, and the session stays unexpired because the renewal itself succeeded.
    void replayAnswered401IsReturnedUnchanged()
    {
        f->service.route("GET", QStringLiteral("/api/podcasts/subscriptions"),
                         ScriptedReply::json(R"({"error":"forbidden"})", 401));
        signedInWithStaleToken();
        const HttpResponse response = awaitTask(client().send(get(QStringLiteral("/api/podcasts/subscriptions"))));
        QCOMPARE(response.statusCode, 401);
        QCOMPARE(f->service.requestsTo(QStringLiteral("/api/podcasts/subscriptions")).size(), 2);
        QCOMPARE(f->tokenRequests().size(), 1);
        QVERIFY(!sessionExpired());
    }

    // A failed renewal returns the 401 and expires the session; no new renewal is tried 10 s
    // later, but one is tried 31 s after the failure, and its success clears the expired flag.
    void unrepairable401ExpiresTheSessionAndBacksOff()
    {
        serviceAcceptsCurrentTokenOnly(QStringLiteral("/api/my-stations"));
        signedInWithStaleToken();
        // There is only one scripted reply: the first renewal gets the 503, and later ones get a
        // normal token.
        f->scriptedTokenReplies = {ScriptedReply::text("down", 503)};
        QCOMPARE(awaitTask(client().send(get(QStringLiteral("/api/my-stations")))).statusCode, 401);
        QVERIFY(sessionExpired());
        QCOMPARE(f->tokenRequests().size(), 1);

        f->time->scheduler.advance(10s); // within the back-off: no token request
        QCOMPARE(awaitTask(client().send(get(QStringLiteral("/api/my-stations")))).statusCode, 401);
        QCOMPARE(f->tokenRequests().size(), 1);

        f->time->scheduler.advance(21s); // 31 s after the failure
        QCOMPARE(awaitTask(client().send(get(QStringLiteral("/api/my-stations")))).statusCode, 200);
        QCOMPARE(f->tokenRequests().size(), 2);
        QVERIFY(!sessionExpired());
    }

    // Order of choice: a text "message", then a text "error", then "HTTP <status>". A non-text
    // message gives "HTTP 400" even with an error present, so it does not fall through to the
    // error.
    void registrationFailureMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addRow("409 with {}") << 409 << QByteArray("{}") << QStringLiteral("HTTP 409");
        QTest::addRow("message wins") << 500 << QByteArray(R"({"error":"e","message":"m"})") << QStringLiteral("m");
        QTest::addRow("error without message") << 400 << QByteArray(R"({"error":"bad"})") << QStringLiteral("bad");
        QTest::addRow("message not a text") << 400 << QByteArray(R"({"message":3,"error":"bad"})") << QStringLiteral("HTTP 400");
        QTest::addRow("not JSON") << 502 << QByteArray("<html>") << QStringLiteral("HTTP 502");
        QTest::addRow("JSON array") << 500 << QByteArray("[]") << QStringLiteral("HTTP 500");
    }
    void registrationFailureMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(SyncApi::failureMessage(status, body), message);
    }

    // A 201 reply sets the username from the fixture; a 409 is taken as success with no username
    // set; the 500 fails with the reply's message.
    void interactiveSignInRegisters_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("replyFile");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("username");
        QTest::addRow("created") << 201 << QStringLiteral("register_created.json") << QString() << QStringLiteral("listener");
        QTest::addRow("created without a name") << 201 << QStringLiteral("register_created_no_name.json") << QString()
                                                << QStringLiteral("7f3c2a");
        QTest::addRow("already registered") << 409 << QStringLiteral("register_conflict.json") << QString() << QString();
        QTest::addRow("other failure") << 500 << QStringLiteral("register_failed.json")
                                       << QStringLiteral("Exception: Database is read-only") << QString();
    }
    void interactiveSignInRegisters()
    {
        QFETCH(int, status);
        QFETCH(QString, replyFile);
        QFETCH(QString, failure);
        QFETCH(QString, username);
        f->answerSignInsWithCode();
        f->service.route("POST", QStringLiteral("/api/register-oidc"),
                         ScriptedReply::json(SessionFixture::fixture(replyFile), status));
        // Marked expired beforehand, so the later check shows that sign-in clears the flag, on
        // failure too.
        f->registry->read(sessionExpiredProvider)->set(true);
        auto probe = startTask(f->registry->read(authServiceProvider)->loginOidc());
        QVERIFY(waitFor(probe));
        QCOMPARE(probe->failed() ? errorText(probe->error) : QString(), failure);

        // Exactly one registration call, carrying the freshly issued access token and an empty
        // JSON object.
        const auto registration = f->service.requestsTo(QStringLiteral("/api/register-oidc"));
        QCOMPARE(registration.size(), 1);
        QCOMPARE(registration.first().header("Authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(registration.first().body, QByteArray("{}"));
        QCOMPARE(account().state().user.username.value_or(QString()), username);
        QCOMPARE(account().state().accessToken, std::optional<QString>(QStringLiteral("access-1"))); // kept either way
        QVERIFY(!sessionExpired());
        // The refresh token reaches the keychain only when sign-in succeeds.
        QCOMPARE(f->fake.secureStore->values.contains(QStringLiteral("marlowen-refresh-token")), failure.isEmpty());
    }

    // With the keychain failing, sign-in reports the wrapped storage error and leaves the account
    // unauthenticated, its user empty and nothing stored, even for a new account whose
    // registration succeeded.
    void signInWithUnreachableKeychainStaysSignedOut()
    {
        f->answerSignInsWithCode();
        // A new account: its user would be set before the keychain write fails.
        f->service.route("POST", QStringLiteral("/api/register-oidc"),
                         ScriptedReply::json(SessionFixture::fixture(QStringLiteral("register_created.json")), 201));
        f->fake.secureStore->failing = true;
        auto probe = startTask(f->registry->read(authServiceProvider)->loginOidc());
        QVERIFY(waitFor(probe));
        QCOMPARE(errorText(probe->error),
                 QStringLiteral("Exception: Could not keep the sign-in in the keychain: Secure storage is not available"));
        QVERIFY(!account().state().isOidcAuthenticated());
        QVERIFY(account().state().user.isEmpty());
        QVERIFY(f->fake.secureStore->values.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AuthClientTest)
#include "auth_client_test.moc"
