/*
 * Runs the host keychain store against a Secret Service that this test starts for itself. It
 * covers a write, read, overwrite and remove round trip, checks that a written secret appears in
 * no plain file, and checks that writing fails once the keyring is stopped. The service starts
 * once in initTestCase and stops in cleanupTestCase, so every slot in between shares it. QtTest
 * runs the slots in declaration order, so the keyring is stopped only in the last one.
 */
#include "plugins/keychain_store.h"

#include "core/errors.h"

#include "await_task.h"
#include "private_secret_service.h"

#include <QTest>

using namespace halcyra;

// Talks to a real Secret Service, private to this test.
class KeychainStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // start() returns an empty string on success, otherwise a message that becomes the failure
        // text.
        const QString failure = secretService.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanupTestCase() { secretService.stop(); }

    void writeReadOverwriteAndRemove()
    {
        host::KeychainStore store(QStringLiteral("Halcyra Radio test"));
        // A key never written must read as no value at all (an empty optional), not as an empty
        // string.
        QCOMPARE(test::awaitTask(store.read(QStringLiteral("refresh_token"))), std::optional<QString>());
        test::awaitTask(store.write(QStringLiteral("refresh_token"), QStringLiteral("rt-first-9f2c")));
        QCOMPARE(test::awaitTask(store.read(QStringLiteral("refresh_token"))), std::optional<QString>(QStringLiteral("rt-first-9f2c")));
        // A second write to the same key replaces the first value: the next read gives only the
        // newer one.
        test::awaitTask(store.write(QStringLiteral("refresh_token"), QStringLiteral("rt-second-77ab")));
        QCOMPARE(test::awaitTask(store.read(QStringLiteral("refresh_token"))), std::optional<QString>(QStringLiteral("rt-second-77ab")));
        test::awaitTask(store.remove(QStringLiteral("refresh_token")));
        QCOMPARE(test::awaitTask(store.read(QStringLiteral("refresh_token"))), std::optional<QString>());
        // Removing what is not there is not an error.
        test::awaitTask(store.remove(QStringLiteral("refresh_token")));
    }

    void secretsNeverLandInPlainFiles()
    {
        host::KeychainStore store(QStringLiteral("Halcyra Radio test"));
        const QString secret = QStringLiteral("plain-text-canary-5e1d");
        test::awaitTask(store.write(QStringLiteral("canary"), secret));
        // Searches the service's files for the raw UTF-8 bytes of the canary; any matching paths
        // are joined into the failure message.
        const QStringList leaks = secretService.filesContaining(secret.toUtf8());
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u' ')));
    }

    void anUnreachableKeychainFailsClearly()
    {
        // Declared last, so stopping the keyring here cannot disturb the other slots; the write
        // must then surface as an AppError.
        QVERIFY(secretService.stopKeyring());
        host::KeychainStore store(QStringLiteral("Halcyra Radio test"));
        QVERIFY_THROWS_EXCEPTION(AppError, test::awaitTask(store.write(QStringLiteral("k"), QStringLiteral("v"))));
    }

private:
    PrivateSecretService secretService;
};

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "keychain_store_test.moc"
