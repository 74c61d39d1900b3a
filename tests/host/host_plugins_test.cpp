/*
 * Checks the host's native plugins one at a time without starting the app: the list
 * host::nativePlugins returns and its order, the audio player slot's deferred loading of the
 * player module, INI-backed preferences across a reopen, the rules for SQLite database names, and
 * the text of file dialog filters. Each test builds only what it needs, such as a bare Platform
 * with just the audio player plugin installed.
 */
#include "host_plugins.h"
#include "plugins/quick_file_picker.h"
#include "plugins/settings_preferences.h"
#include "plugins/sqlite_database.h"

#include "core/errors.h"
#include "platform/deferred_audio_player.h"
#include "platform/platform.h"

#include "await_task.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;

class HostPluginsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pluginsRegisterInTheFixedOrder()
    {
        QStringList names;
        for (const auto &plugin : host::nativePlugins())
            names << plugin.name;
        const QStringList expected{
            QStringLiteral("media session"), QStringLiteral("audio session"), QStringLiteral("network connectivity"),
            QStringLiteral("file picker"), QStringLiteral("OAuth authorisation"), QStringLiteral("secure storage"),
            QStringLiteral("audio player"), QStringLiteral("network interface information"),
            QStringLiteral("application package information"), QStringLiteral("crash and error reporting"),
            QStringLiteral("key-value preferences"), QStringLiteral("embedded SQL database"),
            QStringLiteral("URL launcher"), QStringLiteral("desktop notifications"),
            QStringLiteral("tray icon")};
        // The order is compared, not only the set of names.
        QCOMPARE(names, expected);
    }

    // The program links no libmpv: the audio player slot makes a player that loads the
    // player module at its first open.
    void theAudioPlayerLoadsItsModuleAtTheFirstOpen()
    {
        // A null output so the player, once loaded, needs no sound device.
        qputenv("HALCYRA_AUDIO_OUTPUT", "null");
        Platform platform;
        // Installs only the plugin named audio player on a fresh Platform.
        for (const auto &plugin : host::nativePlugins()) {
            if (plugin.name == u"audio player")
                plugin.install(platform);
        }
        const std::unique_ptr<AudioPlayer> player = platform.createAudioPlayer();
        auto *deferred = qobject_cast<DeferredAudioPlayer *>(player.get());
        QVERIFY(deferred);
        // Creating the player does not load the module yet.
        QVERIFY(!deferred->isMade());
        // A file that is not there: the error is libmpv's own, so the module was loaded and ran.
        QTemporaryDir dir;
        QString failure;
        // The open is expected to throw AppError, whose message tells which stage failed.
        try {
            test::awaitTask(player->open(QUrl::fromLocalFile(dir.filePath(QStringLiteral("absent.mp3"))), {}));
        } catch (const AppError &error) {
            failure = error.message();
        }
        QVERIFY(!failure.isEmpty());
        // That phrase would mean the module itself could not be loaded.
        QVERIFY2(!failure.contains(QStringLiteral("could not be loaded")), qPrintable(failure));
        QVERIFY(deferred->isMade());
    }

    void preferencesSurviveAReopen()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        {
            // Scoped so this object is destroyed before the same file is opened again, and the
            // reopen reads what was written.
            host::SettingsPreferences preferences(file);
            preferences.setValue(QStringLiteral("themeMode"), QStringLiteral("dark"));
            preferences.setValue(QStringLiteral("playbackSpeed"), 1.25);
            preferences.setValue(QStringLiteral("gone"), 1);
            preferences.remove(QStringLiteral("gone"));
        }
        host::SettingsPreferences reopened(file);
        QCOMPARE(reopened.value(QStringLiteral("themeMode"), {}).toString(), QStringLiteral("dark"));
        QCOMPARE(reopened.value(QStringLiteral("playbackSpeed"), {}).toDouble(), 1.25);
        QVERIFY(!reopened.contains(QStringLiteral("gone")));
        // A missing key returns the default passed in, here 7.
        QCOMPARE(reopened.value(QStringLiteral("absent"), 7).toInt(), 7);
    }

    void databaseNamesCannotEscapeTheDataFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("plain") << QStringLiteral("downloads") << true;
        QTest::addRow("parent folder") << QStringLiteral("../evil") << false;
        QTest::addRow("absolute") << QStringLiteral("/tmp/x") << false;
        QTest::addRow("empty") << QString() << false;
    }
    void databaseNamesCannotEscapeTheDataFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        if (!accepted) {
            // A rejected name throws ArgumentError instead of opening anything.
            QVERIFY_THROWS_EXCEPTION(ArgumentError, host::openSqliteDatabase(dir.path(), name));
            return;
        }
        {
            QSqlDatabase database = host::openSqliteDatabase(dir.path(), name);
            QSqlQuery query(database);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
            // The file is the name plus .sqlite inside the given folder, e.g. downloads.sqlite.
            QVERIFY(QFile::exists(dir.filePath(name + QStringLiteral(".sqlite"))));
            database.close();
        }
        // Called after the scope above ends, so no QSqlDatabase handle on that connection is still
        // alive when it is removed.
        QSqlDatabase::removeDatabase(name);
    }

    void fileFiltersReadAsDialogFilters()
    {
        const QStringList filters = host::nameFilters({{QStringLiteral("OPML files"), {QStringLiteral("*.opml"), QStringLiteral("*.xml")}}});
        // Each filter is the label, then its patterns in parentheses, separated by spaces.
        QCOMPARE(filters, QStringList{QStringLiteral("OPML files (*.opml *.xml)")});
    }
};

QTEST_GUILESS_MAIN(HostPluginsTest)
#include "host_plugins_test.moc"
