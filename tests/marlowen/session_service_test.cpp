// The account's state machine on virtual time: hydration, automatic and proactive renewal,
// the back-off, sign-out, and bad input from the keychain and the identity provider.
#include "app/notice_controller.h"
#include "app/session_prompts.h"
#include "core/errors.h"
#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"
#include "marlowen/services/session_credentials.h"

#include "await_task.h"
#include "session_fixture.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

// Each test slot gets a fresh SessionFixture from init and loses it in cleanup, so virtual time,
// the in-memory keychain and both loopback servers start empty for every test. The helpers below
// look up the live objects in the fixture's registry on every call.
class SessionServiceTest : public QObject {
    Q_OBJECT
private:
    // Set in init before each slot and reset in cleanup, so it is null between tests and the
    // helpers may only run inside a slot.
    std::unique_ptr<SessionFixture> f;

    MarlowenNotifier &account() { return *f->registry->read(storeProvider); }
    AuthService &auth() { return *f->registry->read(authServiceProvider); }
    bool sessionExpired() { return f->registry->read(sessionExpiredProvider)->state().expired; }
    // Blocks until the store's hydrate task finishes. The first test shows that hydration reads
    // preferences and the stored user but loads no tokens.
    void hydrate() { awaitTask(account().hydrate()); }

    // Lets replies arrive without moving virtual time.
    void settle(const std::function<bool()> &done, int line = __builtin_LINE())
    {
        // Polls done() on the real event loop for up to ten seconds while virtual time stands
        // still, so only network replies can make progress. On timeout the message names the
        // caller's line, which __builtin_LINE fills in at the call site, and joins every logged
        // line.
        QTRY_VERIFY2_WITH_TIMEOUT(done(), qPrintable(QStringLiteral("settling at line %1; log: ").arg(line) + f->logged().join(u" | ")), 10000);
    }

private Q_SLOTS:
    void init() { f = std::make_unique<SessionFixture>(); }
    void cleanup() { f.reset(); }

    // Three keychain states, each run through hydration and then the frame's automatic sign-in.
    // With nothing stored there is no token request. A readable user with a refresh token signs in
    // and keeps the name. An unreadable user record still signs in with the token but yields an
    // empty name.
    void hydrateThenSignInSilently_data()
    {
        QTest::addColumn<QString>("storedUser");
        QTest::addColumn<bool>("storedToken");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<bool>("signedIn");
        QTest::addRow("nothing stored") << QString() << false << QString() << false;
        QTest::addRow("user and refresh token") << QStringLiteral(R"({"username":"lis","user_id":"u1"})") << true
                                                << QStringLiteral("lis") << true;
        QTest::addRow("unreadable user, token") << QStringLiteral("{broken") << true << QString() << true;
    }
    void hydrateThenSignInSilently()
    {
        QFETCH(QString, storedUser);
        QFETCH(bool, storedToken);
        QFETCH(QString, expectedName);
        QFETCH(bool, signedIn);
        // The theme preference is set in every row, so hydration is seen to load settings whatever
        // the keychain holds.
        f->fake.preferences->values.insert(QStringLiteral("themeMode"), QStringLiteral("dark"));
        if (!storedUser.isEmpty())
            f->fake.secureStore->values.insert(QStringLiteral("marlowen-user"), storedUser);
        if (storedToken)
            f->storeRefreshToken(QStringLiteral("refresh-0"));

        // The frame exists before hydration, but hydrate itself starts nothing; the sign-in begins
        // only when runDue fires the frame that was scheduled after hydration.
        SessionPrompts frame(*f->registry, nullptr);
        hydrate();
        QVERIFY(account().state().hydrated);
        QCOMPARE(account().state().settings.themeMode, ThemeMode::Dark);
        QCOMPARE(account().state().user.username.value_or(QString()), expectedName);
        QVERIFY(!account().state().accessToken); // hydration loads no tokens

        f->time->scheduler.runDue(); // the frame after hydration starts the automatic sign-in
        settle([&] { return !frame.autoLoginInFlight(); });
        // With refresh-0 stored, the fixture's provider answers the one token request with
        // access-1 and refresh-1, which the checks below expect in the state and in the keychain.
        QCOMPARE(f->tokenRequests().size(), storedToken ? 1 : 0);
        QCOMPARE(account().state().isOidcAuthenticated(), signedIn);
        if (signedIn) {
            QCOMPARE(account().state().accessToken, std::optional<QString>(QStringLiteral("access-1")));
            QCOMPARE(f->storedRefreshToken(), std::optional<QString>(QStringLiteral("refresh-1")));
            QCOMPARE(f->service.requestsTo(QStringLiteral("/api/register-oidc")).size(), 1); // 409: user kept
            QCOMPARE(account().state().user.username.value_or(QString()), expectedName);
        }
    }

    // The token route is replaced by a stream that stays open, so the first sign-in hangs in
    // flight. Meanwhile a theme change rebuilds the frame and tryAutoLogin is called again. The
    // request count staying at one shows that the in-flight guard held through both.
    void rebuildWhileAutoSignInRunsStartsNoSecond()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        f->idp.clearRoutes();
        auto hold = std::make_shared<ResponseStream>();
        f->idp.route("POST", QStringLiteral("/oauth/v2/token"), ScriptedReply{.stream = hold});
        SessionPrompts frame(*f->registry, nullptr);
        hydrate();
        f->time->scheduler.runDue();
        settle([&] { return f->tokenRequests().size() == 1; });
        QVERIFY(frame.autoLoginInFlight());
        account().setThemeMode(ThemeMode::Light); // a rebuild of the frame
        f->time->scheduler.runDue();
        frame.tryAutoLogin(); // back to the foreground
        // Real time, not virtual time, so a second request would have had the chance to reach the
        // loopback server if one had been sent.
        QTest::qWait(50);
        QCOMPARE(f->tokenRequests().size(), 1);
        // The provider answers at last; the one sign-in ends and the guard opens again.
        hold->write(SessionFixture::tokenReply(QStringLiteral("access-1"), QStringLiteral("refresh-1"), 3600));
        hold->close();
        settle([&] { return !frame.autoLoginInFlight(); });
        QVERIFY(account().state().isOidcAuthenticated());
    }

    // The first refresh fails at 0 s with a 503. At 10 s the next call is refused inside the
    // back-off and sends nothing, while tryAutoUnlock ignores the back-off and makes the second
    // request. At 41 s the back-off is over, and the third request gets the default reply,
    // access-1 and refresh-1, because the two 503 replies issued no tokens.
    void renewalFailureBacksOffThirtySeconds()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        // Each scripted reply answers one request, which is why the list is filled again before
        // the second request.
        f->scriptedTokenReplies = {ScriptedReply::text("upstream down", 503)};
        QCOMPARE(awaitTask(auth().refreshAccessToken()), std::nullopt);
        QCOMPARE(f->tokenRequests().size(), 1);
        // The failure line carries the reply body; the bad-input test below checks that no logged
        // line carries a token.
        QVERIFY(f->logged().contains(QStringLiteral("OIDC token refresh failed: Exception: Token refresh failed: upstream down")));

        f->time->scheduler.advance(10s);
        QCOMPARE(awaitTask(auth().refreshAccessToken()), std::nullopt);
        QCOMPARE(f->tokenRequests().size(), 1); // within the back-off: nobody asked
        // The automatic sign-in is not held back.
        f->scriptedTokenReplies = {ScriptedReply::text("upstream down", 503)};
        QCOMPARE(awaitTask(auth().tryAutoUnlock()), false);
        QCOMPARE(f->tokenRequests().size(), 2);

        f->time->scheduler.advance(31s);
        QCOMPARE(awaitTask(auth().refreshAccessToken()), std::optional<QString>(QStringLiteral("access-1")));
        QCOMPARE(f->tokenRequests().size(), 3);
        QCOMPARE(f->storedRefreshToken(), std::optional<QString>(QStringLiteral("refresh-1")));
    }

    // The scripted reply accepts the request but never answers. After 29 s of virtual time the
    // task is still running, and the thirtieth second ends it with no token, so the request
    // timeout runs on virtual time.
    void tokenRequestThatNeverAnswersEndsAfterThirtySeconds()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        f->scriptedTokenReplies = {ScriptedReply{.neverAnswer = true}};
        // startTask, unlike awaitTask, returns a probe at once, so the clock can be moved while
        // the request is pending.
        auto probe = startTask(auth().refreshAccessToken());
        // Time is moved only after the request has reached the server, so the 29 seconds count
        // from a pending request.
        settle([&] { return f->tokenRequests().size() == 1; });
        f->time->scheduler.advance(29s);
        QVERIFY(!probe->done);
        f->time->scheduler.advance(1s);
        QVERIFY(waitFor(probe));
        QCOMPARE(probe->result(), std::nullopt);
        // An outage: the stored sign-in is kept for the next try.
        QCOMPARE(f->storedRefreshToken(), std::optional<QString>(QStringLiteral("refresh-0")));
    }

    // The rows fix the rule: the delay is the expiry minus one minute, but never less than five
    // seconds. 600 s ahead gives 600 − 60 = 540 s, and 66 s ahead gives 6 s. At 65 s, 30 s, or an
    // expiry already past, the result falls to the 5 s floor.
    void proactiveRefreshDelay_data()
    {
        QTest::addColumn<qint64>("expiresInMs");
        QTest::addColumn<qint64>("delayMs");
        QTest::addRow("ten minutes ahead: nine minutes") << qint64(600000) << qint64(540000);
        QTest::addRow("thirty seconds ahead: five seconds") << qint64(30000) << qint64(5000);
        QTest::addRow("sixty-five seconds ahead: five seconds") << qint64(65000) << qint64(5000);
        QTest::addRow("sixty-six seconds ahead: six seconds") << qint64(66000) << qint64(6000);
        QTest::addRow("already past: five seconds") << qint64(-10000) << qint64(5000);
    }
    void proactiveRefreshDelay()
    {
        QFETCH(qint64, expiresInMs);
        QFETCH(qint64, delayMs);
        const QDateTime now = f->time->scheduler.now();
        QCOMPARE(SessionPrompts::proactiveRefreshDelay(now, now.addMSecs(expiresInMs)).count(), delayMs);
    }

    // An expiry of 600 s puts the proactive timer at 540 s, which is 9 min. One millisecond
    // earlier nothing has been sent. At the mark itself the second token request renews to
    // access-2 and registers again. A renewal answered with 503 then leaves no timer pending.
    void proactiveTimerRenewsBeforeExpiry()
    {
        f->expiresIn = 600;
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        SessionPrompts frame(*f->registry, nullptr);
        hydrate();
        f->time->scheduler.runDue();
        // Settled: the automatic sign-in has also registered, so a renewal now is a new one.
        settle([&] { return account().state().accessToken == QStringLiteral("access-1") && !frame.autoLoginInFlight(); });
        QVERIFY(frame.proactiveRefreshPending());

        f->time->scheduler.advance(9min - 1ms);
        // A short real wait lets any request fired too early reach the server before the count is
        // checked.
        QTest::qWait(20);
        QCOMPARE(f->tokenRequests().size(), 1);
        f->time->scheduler.advance(1ms);
        settle([&] {
            return account().state().accessToken == QStringLiteral("access-2")
                    && f->service.requestsTo(QStringLiteral("/api/register-oidc")).size() == 2 && !auth().isAutoUnlocking();
        });
        QCOMPARE(f->tokenRequests().size(), 2);
        QVERIFY(frame.proactiveRefreshPending()); // the new expiry has its own timer

        // A failed renewal leaves no timer behind.
        f->scriptedTokenReplies = {ScriptedReply::text("down", 503)};
        // Nine minutes after the access-2 reply reaches that token's own 540 s timer.
        f->time->scheduler.advance(9min);
        settle([&] { return f->tokenRequests().size() == 3; });
        QTest::qWait(20);
        QVERIFY(!frame.proactiveRefreshPending());
    }

    // After sign-out the state and keychain are cleared, apart from an emptied user record, and
    // preferences stay. A new frame then starts no sign-in, even after a refresh token has been
    // put back.
    void signOutBlocksAutomaticSignIn()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        f->fake.preferences->values.insert(QStringLiteral("themeMode"), QStringLiteral("dark"));
        SessionPrompts frame(*f->registry, nullptr);
        hydrate();
        f->time->scheduler.runDue();
        settle([&] { return account().state().isOidcAuthenticated() && !frame.autoLoginInFlight(); });
        // These four entries are planted so that the later check that only the user key remains
        // proves logout removed each one.
        for (const auto &key : {QStringLiteral("marlowen-passphrase"), QStringLiteral("marlowen-device-key"),
                                QStringLiteral("marlowen-device-wrapped-master"), QStringLiteral("marlowen-auth-in-progress")})
            f->fake.secureStore->values.insert(key, QStringLiteral("x"));

        awaitTask(auth().logoutOidc());
        const MarlowenState &state = account().state();
        QVERIFY(state.signedOut);
        QVERIFY(!state.accessToken && !state.refreshToken && !state.tokenExpiry);
        QVERIFY(state.user.isEmpty());
        // Only the user entry survives, rewritten as an empty JSON object; the refresh token and
        // the four planted keys are gone.
        QCOMPARE(f->fake.secureStore->values.keys(), QList<QString>{QStringLiteral("marlowen-user")});
        QCOMPARE(f->fake.secureStore->values.value(QStringLiteral("marlowen-user")), QStringLiteral("{}"));
        QCOMPARE(f->fake.preferences->values.value(QStringLiteral("themeMode")), QVariant(QStringLiteral("dark")));

        f->storeRefreshToken(QStringLiteral("refresh-9")); // even with a token somehow present
        SessionPrompts rebuilt(*f->registry, nullptr);
        f->time->scheduler.runDue();
        rebuilt.tryAutoLogin();
        QVERIFY(!rebuilt.autoLoginInFlight());
        QTest::qWait(20);
        // The single request is the sign-in from before logout; neither the rebuilt frame nor
        // tryAutoLogin sent another.
        QCOMPARE(f->tokenRequests().size(), 1);
    }

    // When a token reply or the keychain entry can't be used, the account signs out with the
    // expiry banner and the stored token is deleted. A 502 carrying an HTML page counts as an
    // outage instead: the token stays and no banner shows.
    void badInputSignsOutCleanlyWithNotice_data()
    {
        QTest::addColumn<QString>("storedEntry");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("replyFile");
        QTest::addColumn<bool>("signedOut");
        // The keychain entry wraps the refresh token in JSON with a storage stamp; the fourth row
        // stores the bare token, which is not JSON.
        const QString good = QStringLiteral(R"({"refreshToken":"refresh-0","storedAt":1})");
        QTest::addRow("HTML instead of JSON") << good << 200 << QStringLiteral("token_reply.html") << true;
        QTest::addRow("truncated JSON") << good << 200 << QStringLiteral("token_reply_truncated.json") << true;
        QTest::addRow("refresh token unknown to the provider") << good << 400 << QStringLiteral("token_invalid_grant.json") << true;
        QTest::addRow("keychain entry is not JSON") << QStringLiteral("refresh-0") << 0 << QString() << true;
        QTest::addRow("HTML error page of a proxy: an outage") << good << 502 << QStringLiteral("token_reply.html") << false;
    }
    void badInputSignsOutCleanlyWithNotice()
    {
        QFETCH(QString, storedEntry);
        QFETCH(int, status);
        QFETCH(QString, replyFile);
        QFETCH(bool, signedOut);
        f->fake.preferences->values.insert(QStringLiteral("themeMode"), QStringLiteral("dark"));
        f->fake.secureStore->values.insert(QStringLiteral("marlowen-user"), QStringLiteral(R"({"username":"lis"})"));
        f->fake.secureStore->values.insert(QStringLiteral("marlowen-refresh-token"), storedEntry);
        // A status of 0 scripts no reply, which is the row where only the keychain entry is bad.
        if (status)
            f->scriptedTokenReplies = {ScriptedReply{.status = status, .body = SessionFixture::fixture(replyFile)}};
        SessionPrompts frame(*f->registry, nullptr);
        hydrate();
        f->time->scheduler.runDue();
        settle([&] { return !frame.autoLoginInFlight(); });

        QVERIFY(!account().state().isOidcAuthenticated());
        QCOMPARE(sessionExpired(), signedOut);
        QCOMPARE(f->registry->read(noticeControllerProvider)->bannerText(),
                 signedOut ? SessionPrompts::sessionExpiredText : QString());
        QCOMPARE(f->fake.secureStore->values.contains(QStringLiteral("marlowen-refresh-token")), !signedOut);
        QCOMPARE(f->fake.preferences->values.value(QStringLiteral("themeMode")), QVariant(QStringLiteral("dark")));
        QCOMPARE(account().state().settings.themeMode, ThemeMode::Dark);
        // Every row logs exactly one failure line, and no logged line may contain the stored token
        // or the access values from the reply fixtures.
        QVERIFY(f->logged().filter(QStringLiteral("OIDC token refresh failed: ")).size() == 1);
        for (const QString &line : f->logged()) {
            QVERIFY2(!line.contains(u"refresh-0") && !line.contains(u"leaked-access") && !line.contains(u"truncated-access"),
                     qPrintable(line));
        }
    }

    // Dismiss hides the banner but leaves the expired flag set, and only a fresh change from false
    // to true shows it again. Sign in hides the banner and starts the interactive sign-in, which
    // the fixture answers as the browser; that clears the flag and finally stores refresh-1.
    void bannerSignInStartsInteractiveSignIn()
    {
        f->answerSignInsWithCode();
        SessionPrompts frame(*f->registry, nullptr);
        NoticeController &notices = *f->registry->read(noticeControllerProvider);
        // Setting true a second time must leave the same banner text and the same two actions as a
        // single set.
        f->registry->read(sessionExpiredProvider)->set(true);
        f->registry->read(sessionExpiredProvider)->set(true);
        QCOMPARE(notices.bannerText(), SessionPrompts::sessionExpiredText);
        QCOMPARE(notices.bannerActions(), (QStringList{QStringLiteral("Sign in"), QStringLiteral("Dismiss")}));

        notices.triggerBannerAction(QStringLiteral("Dismiss"));
        QVERIFY(!notices.bannerVisible());
        QVERIFY(sessionExpired()); // only hidden
        f->registry->read(sessionExpiredProvider)->set(false);
        f->registry->read(sessionExpiredProvider)->set(true);
        QVERIFY(notices.bannerVisible());

        notices.triggerBannerAction(QStringLiteral("Sign in"));
        QVERIFY(!notices.bannerVisible());
        settle([&] { return account().state().isOidcAuthenticated(); });
        QVERIFY(!sessionExpired());
        // The keychain write is waited for on its own, because it may land after the state already
        // reads signed in.
        settle([&] { return f->storedRefreshToken() == QStringLiteral("refresh-1"); });
    }
};

QTEST_GUILESS_MAIN(SessionServiceTest)
#include "session_service_test.moc"
