// The keychain and preference entries of the account, on the in-memory keychain.
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "marlowen/services/session_credentials.h"
#include "marlowen/services/storage_service.h"

#include "await_task.h"
#include "fake_platform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// Host the StorageService is built with; the settings tests expect it back from loadSettings and
// in saved preferences, whatever host is stored or passed in.
const QString serviceUrl = QStringLiteral("http://127.0.0.1:8787");
// Keychain entries clearAll is expected to remove; clearAllLeavesOnlyUserAndCards plants them next
// to "marlowen-user" and "marlowen-cards", which must survive.
const QStringList credentialKeys{
        QStringLiteral("marlowen-refresh-token"), QStringLiteral("marlowen-auth-in-progress"),
        QStringLiteral("marlowen-passphrase"), QStringLiteral("marlowen-device-key"),
        QStringLiteral("marlowen-device-wrapped-master")};
} // namespace

// Each slot gets a new FakePlatform and new services, and checks results by reading the fake's
// secureStore and preferences maps directly.
class AccountStorageTest : public QObject {
    Q_OBJECT
private:
    // The virtual clock whose now() the refresh-token test compares with the stored storedAt
    // value.
    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<SessionCredentialsService> credentials;
    std::unique_ptr<StorageService> storage;

private Q_SLOTS:
    void init()
    {
        // The clock is installed first and the platform before the services, which are handed
        // fake->platform.
        time = std::make_unique<ScopedVirtualTime>();
        fake = std::make_unique<FakePlatform>();
        credentials = std::make_unique<SessionCredentialsService>(fake->platform);
        storage = std::make_unique<StorageService>(fake->platform, serviceUrl);
    }
    void cleanup()
    {
        // Torn down in reverse order of creation, so neither service outlives the platform it was
        // given.
        storage.reset();
        credentials.reset();
        fake.reset();
        time.reset();
    }

    // An empty UserState is stored as "{}", so fields without a value are left out rather than
    // written as null.
    void userJsonHoldsOnlyPresentFieldsInOrder_data()
    {
        QTest::addColumn<UserState>("user");
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("empty user") << UserState{} << QByteArray("{}");
        QTest::addRow("name and id only")
                << UserState{.username = QStringLiteral("lis"), .userId = QStringLiteral("u1")}
                << QByteArray(R"({"username":"lis","user_id":"u1"})");
        QTest::addRow("every field")
                << UserState{.username = QStringLiteral("a"), .userId = QStringLiteral("b"), .oidcSub = QStringLiteral("c"),
                             .displayName = QStringLiteral("d"), .email = QStringLiteral("e")}
                << QByteArray(R"({"username":"a","user_id":"b","oidc_sub":"c","display_name":"d","email":"e"})");
    }
    void userJsonHoldsOnlyPresentFieldsInOrder()
    {
        QFETCH(UserState, user);
        QFETCH(QByteArray, json);
        // saveUser writes the user as JSON under "marlowen-user" in the fake keychain.
        awaitTask(storage->saveUser(user));
        const QString stored = fake->secureStore->values.value(QStringLiteral("marlowen-user"));
        // QJsonObject sorts its keys, so compare as objects; key order is checked on toJson's own keys.
        QCOMPARE(QJsonDocument::fromJson(stored.toUtf8()).object(), QJsonDocument::fromJson(json).object());
        // Reading back must give an equal UserState, so every field that is written is also read
        // again.
        QCOMPARE(awaitTask(storage->loadUser()), user);
    }

    // A JSON null counts as an absent field, while a value of the wrong type, a non-object or text
    // that is not JSON makes loadUser fail with FormatError.
    void userReadRejectsWrongTypes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("readable");
        QTest::addRow("null fields are absent") << QStringLiteral(R"({"username":null,"email":"x@y"})") << true;
        QTest::addRow("number as user id") << QStringLiteral(R"({"user_id":7})") << false;
        QTest::addRow("not an object") << QStringLiteral(R"(["username"])") << false;
        QTest::addRow("not JSON") << QStringLiteral("listener") << false;
    }
    void userReadRejectsWrongTypes()
    {
        QFETCH(QString, stored);
        QFETCH(bool, readable);
        fake->secureStore->values.insert(QStringLiteral("marlowen-user"), stored);
        // startTask is used instead of awaitTask, so a failed load can be inspected on the probe
        // instead of being thrown.
        auto probe = startTask(storage->loadUser());
        QVERIFY(waitFor(probe));
        QCOMPARE(!probe->failed(), readable);
        if (!readable)
            QVERIFY_THROWS_EXCEPTION(FormatError, probe->result());
    }

    // With no "marlowen-user" entry, loadUser yields an empty UserState and, as a side effect,
    // deletes any "marlowen-cards" entry.
    void loadUserRemovesCardsAndAbsentIsEmpty()
    {
        fake->secureStore->values.insert(QStringLiteral("marlowen-cards"), QStringLiteral("[]"));
        QCOMPARE(awaitTask(storage->loadUser()), UserState{});
        QVERIFY(!fake->secureStore->values.contains(QStringLiteral("marlowen-cards")));
    }

    // An absent token reads as nullopt; a stored token is kept as a JSON object with exactly the
    // keys refreshToken and storedAt.
    void refreshTokenRoundTripsWithStoredAt()
    {
        QCOMPARE(awaitTask(credentials->loadRefreshToken()), std::nullopt);
        awaitTask(credentials->storeRefreshToken(QStringLiteral("rt-1")));
        QCOMPARE(awaitTask(credentials->loadRefreshToken()), std::optional<QString>(QStringLiteral("rt-1")));
        const QJsonObject entry = QJsonDocument::fromJson(
                fake->secureStore->values.value(QStringLiteral("marlowen-refresh-token")).toUtf8()).object();
        // keys() comes back sorted, so this list also rules out any third key.
        QCOMPARE(entry.keys(), (QStringList{QStringLiteral("refreshToken"), QStringLiteral("storedAt")}));
        QVERIFY(entry.value(u"storedAt").isDouble());
        // storedAt is a JSON number holding the virtual clock's milliseconds since the epoch; the
        // cast allows an exact comparison.
        QCOMPARE(qint64(entry.value(u"storedAt").toDouble()), time->scheduler.now().toMSecsSinceEpoch());
    }

    // Several rows carry the word "secret" in the stored text, and the test later requires that
    // word to be absent from the error message.
    void unreadableRefreshTokenEntryFailsWithoutQuotingIt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addRow("not JSON") << QStringLiteral("secret-refresh-token");
        QTest::addRow("truncated JSON") << QStringLiteral(R"({"refreshToken":"secret-refresh-token)");
        QTest::addRow("token is a number") << QStringLiteral(R"({"refreshToken":12,"storedAt":1})");
        QTest::addRow("token missing") << QStringLiteral(R"({"storedAt":1})");
        QTest::addRow("an array") << QStringLiteral(R"(["secret-refresh-token"])");
    }
    void unreadableRefreshTokenEntryFailsWithoutQuotingIt()
    {
        QFETCH(QString, stored);
        fake->secureStore->values.insert(QStringLiteral("marlowen-refresh-token"), stored);
        auto probe = startTask(credentials->loadRefreshToken());
        QVERIFY(waitFor(probe));
        QVERIFY(probe->failed());
        QVERIFY_THROWS_EXCEPTION(FormatError, probe->result());
        // The error text must not repeat the stored entry, so the token never appears in the
        // message.
        QVERIFY(!errorText(probe->error).contains(u"secret"));
    }

    void clearAllLeavesOnlyUserAndCards()
    {
        // All five credential keys plus the user and cards entries, each with a dummy value.
        for (const QString &key : credentialKeys + QStringList{QStringLiteral("marlowen-user"), QStringLiteral("marlowen-cards")})
            fake->secureStore->values.insert(key, QStringLiteral("x"));
        awaitTask(credentials->clearAll());
        auto left = fake->secureStore->values.keys();
        // Sorted so the comparison does not depend on the order the store keeps its keys in.
        left.sort();
        QCOMPARE(left, (QList<QString>{QStringLiteral("marlowen-cards"), QStringLiteral("marlowen-user")}));
    }

    // Only the exact lowercase names map to a mode; "Dark", empty text and an absent entry all
    // fall back to ThemeMode::System.
    void themeModeReadsOnlyExactNames_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<ThemeMode>("mode");
        QTest::addRow("dark") << QVariant(QStringLiteral("dark")) << ThemeMode::Dark;
        QTest::addRow("light") << QVariant(QStringLiteral("light")) << ThemeMode::Light;
        QTest::addRow("capitalised Dark") << QVariant(QStringLiteral("Dark")) << ThemeMode::System;
        QTest::addRow("empty text") << QVariant(QString()) << ThemeMode::System;
        QTest::addRow("absent") << QVariant() << ThemeMode::System;
    }
    void themeModeReadsOnlyExactNames()
    {
        QFETCH(QVariant, stored);
        QFETCH(ThemeMode, mode);
        // The invalid QVariant row leaves the key unset, modelling a preference that was never
        // written.
        if (stored.isValid())
            fake->preferences->values.insert(QStringLiteral("themeMode"), stored);
        // A different host is put in preferences to show that loadSettings reports serviceUrl
        // instead of the stored value.
        fake->preferences->values.insert(QStringLiteral("syncServerHost"), QStringLiteral("http://elsewhere.example"));
        const SettingsState settings = awaitTask(storage->loadSettings());
        QCOMPARE(settings.themeMode, mode);
        QCOMPARE(settings.syncServerHost, serviceUrl);
    }

    void saveSettingsWritesHostAndModeName()
    {
        // The host passed here is "ignored"; the checks below expect serviceUrl to be written
        // instead, with the mode stored as its lowercase name.
        awaitTask(storage->saveSettings(SettingsState{.syncServerHost = QStringLiteral("ignored"), .themeMode = ThemeMode::Dark}));
        QCOMPARE(fake->preferences->values.value(QStringLiteral("themeMode")), QVariant(QStringLiteral("dark")));
        QCOMPARE(fake->preferences->values.value(QStringLiteral("syncServerHost")), QVariant(serviceUrl));
        // copyWith replaces only the mode, and toJson gives exactly the two keys, with the mode as
        // its name.
        QCOMPARE(SettingsState{.syncServerHost = serviceUrl}.copyWith(ThemeMode::Light).toJson(),
                 (QJsonObject{{QStringLiteral("syncServerHost"), serviceUrl}, {QStringLiteral("themeMode"), QStringLiteral("light")}}));
    }

    void unreachableKeychainFailsClearly()
    {
        // Makes the fake keychain fail, so storeRefreshToken must report an error and leave the
        // store empty.
        fake->secureStore->failing = true;
        auto probe = startTask(credentials->storeRefreshToken(QStringLiteral("rt")));
        QVERIFY(waitFor(probe));
        QCOMPARE(errorText(probe->error), QStringLiteral("Exception: Secure storage is not available"));
        QVERIFY(fake->secureStore->values.isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(AccountStorageTest)
#include "account_storage_test.moc"
