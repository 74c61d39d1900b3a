#include "plugins/keychain_store.h"

#include "core/errors.h"

#include "await_task.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;

// Talks to a real Secret Service: a private D-Bus session bus (no service folders, so
// nothing can start a desktop keyring with a password dialog) and gnome-keyring-daemon
// unlocked with a throw-away password, under a temporary HOME.
class KeychainStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        const QString busPath = home.filePath(QStringLiteral("bus"));
        const QString config = home.filePath(QStringLiteral("bus.conf"));
        QFile conf(config);
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // A session bus with no service folders: nothing can be activated on it.
        conf.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:path=" + busPath.toUtf8() + "</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        conf.close();

        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, home.path().toLocal8Bit());
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busPath.toLocal8Bit());

        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork")});
        QVERIFY2(bus.waitForStarted(5000), "dbus-daemon did not start (package dbus-daemon)");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(busPath), 5000);

        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        QVERIFY2(keyring.waitForStarted(5000), "gnome-keyring-daemon did not start (package gnome-keyring)");
        keyring.write("throw-away-test-password");
        keyring.waitForBytesWritten(3000);
        keyring.closeWriteChannel();

        QProcess wait;
        wait.start(QStringLiteral("gdbus"), {QStringLiteral("wait"), QStringLiteral("--session"), QStringLiteral("--timeout"),
                                             QStringLiteral("10"), QStringLiteral("org.freedesktop.secrets")});
        QVERIFY(wait.waitForFinished(15000));
        const QByteArray why = keyring.readAllStandardError() + wait.readAllStandardError();
        QVERIFY2(wait.exitCode() == 0, why.constData());
    }

    void cleanupTestCase()
    {
        for (QProcess *process : {&keyring, &bus}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
        }
    }

    void writeReadOverwriteAndRemove()
    {
        host::KeychainStore store(QStringLiteral("Halcyra Radio test"));
        QCOMPARE(test::awaitTask(store.read(QStringLiteral("refresh_token"))), std::optional<QString>());
        test::awaitTask(store.write(QStringLiteral("refresh_token"), QStringLiteral("rt-first-9f2c")));
        QCOMPARE(test::awaitTask(store.read(QStringLiteral("refresh_token"))), std::optional<QString>(QStringLiteral("rt-first-9f2c")));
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
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
        }
    }

    void anUnreachableKeychainFailsClearly()
    {
        keyring.terminate();
        QVERIFY(keyring.waitForFinished(5000));
        host::KeychainStore store(QStringLiteral("Halcyra Radio test"));
        QVERIFY_THROWS_EXCEPTION(AppError, test::awaitTask(store.write(QStringLiteral("k"), QStringLiteral("v"))));
    }

private:
    QTemporaryDir home;
    QProcess bus;
    QProcess keyring;
};

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "keychain_store_test.moc"
