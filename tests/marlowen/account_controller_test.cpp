// What the drawer, the sign-in dialog and the settings screen do, decided in C++.
#include "app/notice_controller.h"
#include "marlowen/providers/providers.h"
#include "marlowen/widgets/account_controller.h"
#include "theme/theme_mode.h"

#include "await_task.h"
#include "session_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

class AccountControllerTest : public QObject {
    Q_OBJECT
private:
    // The fixture is rebuilt by init and dropped by cleanup, so every test starts from a fresh
    // registry, fake platform and clock.
    std::unique_ptr<SessionFixture> f;
    // This is only valid while f is set, that is, between init and cleanup.
    MarlowenNotifier &account() { return *f->registry->read(storeProvider); }

    // Collects the "key" of each entry, in order. An entry with no key contributes an empty
    // string.
    static QStringList keys(const QVariantList &entries)
    {
        QStringList result;
        for (const QVariant &entry : entries)
            result << entry.toMap().value(QStringLiteral("key")).toString();
        return result;
    }

private Q_SLOTS:
    void init() { f = std::make_unique<SessionFixture>(); }
    void cleanup() { f.reset(); }

    void drawerEntries_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("current");
        // The last entry is "login" or "logout" depending on signedIn. The section is marked
        // current only for radio and podcasts: settings has an entry but is not marked, so the
        // expected value in that row is empty.
        QTest::addRow("radio, signed out") << QStringLiteral("radio") << false
                                           << QStringList{u"radio"_qs, u"podcasts"_qs, u"history"_qs, u"settings"_qs, u"about"_qs, u"login"_qs}
                                           << QStringLiteral("radio");
        QTest::addRow("podcasts, signed in") << QStringLiteral("podcasts") << true
                                             << QStringList{u"radio"_qs, u"podcasts"_qs, u"history"_qs, u"settings"_qs, u"about"_qs, u"logout"_qs}
                                             << QStringLiteral("podcasts");
        QTest::addRow("another screen") << QStringLiteral("settings") << false
                                        << QStringList{u"radio"_qs, u"podcasts"_qs, u"history"_qs, u"settings"_qs, u"about"_qs, u"login"_qs}
                                        << QString();
    }
    void drawerEntries()
    {
        QFETCH(QString, section);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, keys);
        QFETCH(QString, current);
        const QVariantList entries = AccountController::entriesFor(section, signedIn);
        QCOMPARE(this->keys(entries), keys);
        // This stays empty when no entry is flagged current.
        QString marked;
        for (const QVariant &entry : entries) {
            if (entry.toMap().value(QStringLiteral("current")).toBool())
                marked = entry.toMap().value(QStringLiteral("key")).toString();
        }
        QCOMPARE(marked, current);
    }

    void drawerActions_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariantMap>("action");
        // Every expected map carries all five keys, so the comparison also fails if actionFor adds
        // or drops a key.
        const auto action = [](bool close, const QString &route, bool popToRoot, bool confirmLogout, bool signIn) {
            return QVariantMap{{u"closeDrawer"_qs, close}, {u"route"_qs, route}, {u"popToRoot"_qs, popToRoot},
                               {u"confirmLogout"_qs, confirmLogout}, {u"signIn"_qs, signIn}};
        };
        // Choosing the section already shown only closes the drawer. Choosing radio from another
        // section pops to the root instead of pushing a route. Other entries push their route
        // whatever the section. Login closes the drawer and asks for sign-in. Logout keeps the
        // drawer open and asks for confirmation.
        QTest::addRow("radio from radio: only close") << u"radio"_qs << u"radio"_qs << false << action(true, {}, false, false, false);
        QTest::addRow("radio from podcasts: home") << u"radio"_qs << u"podcasts"_qs << false << action(true, {}, true, false, false);
        QTest::addRow("podcasts from podcasts: only close") << u"podcasts"_qs << u"podcasts"_qs << false << action(true, {}, false, false, false);
        QTest::addRow("podcasts from radio") << u"podcasts"_qs << u"radio"_qs << false << action(true, u"/podcasts"_qs, false, false, false);
        QTest::addRow("settings") << u"settings"_qs << u"radio"_qs << true << action(true, u"/settings"_qs, false, false, false);
        QTest::addRow("about") << u"about"_qs << QString() << false << action(true, u"/about"_qs, false, false, false);
        QTest::addRow("history") << u"history"_qs << u"podcasts"_qs << false << action(true, u"/history"_qs, false, false, false);
        QTest::addRow("login") << u"login"_qs << u"radio"_qs << false << action(true, {}, false, false, true);
        QTest::addRow("logout asks first") << u"logout"_qs << u"radio"_qs << true << action(false, {}, false, true, false);
    }
    void drawerActions()
    {
        QFETCH(QString, key);
        QFETCH(QString, section);
        QFETCH(bool, signedIn);
        QFETCH(QVariantMap, action);
        QCOMPARE(AccountController::actionFor(key, section, signedIn), action);
    }

    void accountPages()
    {
        // Both pages are fixed paths appended to the identity provider's base URL.
        QCOMPARE(AccountController::changePasswordUrl(u"https://id.example"_qs).toString(),
                 u"https://id.example/ui/console/users/me/password"_qs);
        QCOMPARE(AccountController::securitySettingsUrl(u"https://id.example"_qs).toString(),
                 u"https://id.example/ui/console/users/me?id=security"_qs);
        AccountController controller(*f->registry, nullptr);
        controller.openSecuritySettings();
        // The launch does not happen synchronously, so the count is polled.
        QTRY_COMPARE(f->fake.urlLauncher->opened.size(), 1);
        // The controller builds the URL from the fixture's identity provider base, not from a
        // configured constant.
        QCOMPARE(f->fake.urlLauncher->opened.first(), AccountController::securitySettingsUrl(f->idp.baseUrl()));
    }

    void signedInFollowsTheTokenAndItsExpiry()
    {
        AccountController controller(*f->registry, nullptr);
        QSignalSpy changed(&controller, &AccountController::accountChanged);
        QVERIFY(!controller.signedIn());
        account().setUser({.username = u"lis"_qs, .userId = u"u1"_qs});
        // A stored user without a token is still signed out, so the name stays hidden.
        QCOMPARE(controller.userName(), QString()); // a name only when signed in
        // The token expires 60 seconds ahead on the fixture's scheduler clock, and no refresh
        // token is given.
        account().setOidcTokens(u"t"_qs, f->time->scheduler.now().addSecs(60), std::nullopt);
        QVERIFY(controller.signedIn());
        QCOMPARE(controller.userName(), u"lis"_qs);
        changed.clear();
        // Moving the fake clock past the expiry, with no change to the token, flips signedIn and
        // emits accountChanged exactly once.
        f->time->scheduler.advance(61s);
        QVERIFY(!controller.signedIn());
        QCOMPARE(changed.size(), 1);
    }

    // The drawer goes first, then the account: the entries never change under an open drawer.
    void confirmedLogoutClosesTheDrawerBeforeSigningOut()
    {
        AccountController controller(*f->registry, nullptr);
        account().setOidcTokens(u"t"_qs, f->time->scheduler.now().addSecs(600), std::nullopt);
        QVERIFY(controller.signedIn());
        std::optional<bool> signedInWhenClosing;
        // Both objects live on the same thread, so the lambda runs during the emit and records the
        // state at the moment the drawer is asked to close.
        connect(&controller, &AccountController::closeDrawerRequested, &controller,
                [&] { signedInWhenClosing = controller.signedIn(); });
        controller.confirmLogout();
        QCOMPARE(signedInWhenClosing, std::optional<bool>(true));
        // Signing out completes after the emit, so it is polled.
        QTRY_VERIFY(!controller.signedIn());
    }

    void themeChoiceIsStoredAndApplied_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("stored");
        QTest::addRow("System") << 0 << u"system"_qs;
        QTest::addRow("Light") << 1 << u"light"_qs;
        QTest::addRow("Dark") << 2 << u"dark"_qs;
    }
    void themeChoiceIsStoredAndApplied()
    {
        QFETCH(int, index);
        QFETCH(QString, stored);
        AccountController controller(*f->registry, nullptr);
        // For the System row, Dark is selected first, so that choosing index 0 is a real change
        // from another mode.
        if (index == 0)
            controller.setThemeModeIndex(2);
        controller.setThemeModeIndex(index);
        QCOMPARE(controller.themeModeIndex(), index);
        // Indexes 0, 1 and 2 map to the stored names system, light and dark.
        QCOMPARE(themeModeName(f->registry->read(themeModeProvider)->state().mode), stored);
        // Saving to the fake preferences under "themeMode" completes later, hence the polling.
        QTRY_COMPARE(f->fake.preferences->values.value(u"themeMode"_qs).toString(), stored);
        controller.setThemeModeIndex(7); // not a choice: nothing changes
        QCOMPARE(controller.themeModeIndex(), index);

        // After a restart the stored choice is back.
        auto restarted = std::make_unique<Registry>(f->fake.platform);
        // A new Registry on the same fake platform reads the saved preference back.
        QCOMPARE(themeModeName(restarted->read(themeModeProvider)->state().mode), stored);
    }

    void failedSignInBecomesANoticeEvenAfterTheDialogIsGone()
    {
        // The only scripted token reply is a 400 carrying the invalid_grant body.
        f->scriptedTokenReplies = {ScriptedReply::json(SessionFixture::fixture(u"token_invalid_grant.json"_qs), 400)};
        f->answerSignInsWithCode();
        auto controller = std::make_unique<AccountController>(*f->registry, nullptr);
        controller->login();
        // A second login while one is in flight is ignored; the single token request checked at
        // the end proves it.
        controller->login(); // once only
        QVERIFY(controller->signingIn());
        // Destroying the controller mid sign-in must not lose the failure, because the notice
        // controller lives in the registry rather than in the controller.
        controller.reset(); // "Cancel", and the screen goes away
        auto notices = f->registry->read(noticeControllerProvider);
        QTRY_VERIFY(notices->snackBarVisible());
        // The snack bar text is "Login failed: " plus the error, and the error embeds the raw
        // response body of the token request.
        QCOMPARE(notices->snackBarText(),
                 u"Login failed: Exception: Token exchange failed: "_qs
                         + QString::fromUtf8(SessionFixture::fixture(u"token_invalid_grant.json"_qs)));
        QCOMPARE(f->tokenRequests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(AccountControllerTest)
#include "account_controller_test.moc"
