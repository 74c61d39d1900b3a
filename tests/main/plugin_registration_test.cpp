/*
 * Tests plug-in registration and startup hooks. registerPlugins runs a list of named installers
 * against a Platform, logs a warning for each installer that throws, and returns the names of
 * those that failed. A data-driven case checks that a Platform with no ports set throws a
 * StateError naming the missing port. The last case adds hooks through the free function
 * addStartupHook, then calls runStartupHooksOnce twice on one Registry, and checks that each
 * hook's effect appears once, in the order the hooks were added.
 */
#include "core/errors.h"
#include "core/registry.h"
#include "main/plugin_registration.h"
#include "main/startup_hooks.h"
#include "platform/platform.h"

#include "fake_platform.h"

#include <QTest>

using namespace halcyra;

class PluginRegistrationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aThrowingPluginIsReportedAndTheOthersStillRegister()
    {
        // A bare Platform is enough here, because the installers ignore their argument.
        Platform platform;
        QStringList installed;
        const QList<PluginRegistration> plugins{
            {QStringLiteral("first"), [&](Platform &) { installed << QStringLiteral("first"); }},
            {QStringLiteral("broken"), [](Platform &) { throw AppError(QStringLiteral("no backend")); }},
            {QStringLiteral("not even an app error"), [](Platform &) { throw std::runtime_error("boom"); }},
            {QStringLiteral("last"), [&](Platform &) { installed << QStringLiteral("last"); }},
        };
        // An AppError is logged with an "Exception: " prefix, while a std::runtime_error
        // contributes only its what() text.
        QTest::ignoreMessage(QtWarningMsg, "Could not register the broken plug-in: Exception: no backend");
        QTest::ignoreMessage(QtWarningMsg, "Could not register the not even an app error plug-in: boom");
        const QStringList failed = registerPlugins(platform, plugins);
        // Installers listed after the throwing ones still run, and they keep their list order.
        QCOMPARE(installed, (QStringList{QStringLiteral("first"), QStringLiteral("last")}));
        // Failed names come back in list order, including the one whose exception is not an
        // AppError.
        QCOMPARE(failed, (QStringList{QStringLiteral("broken"), QStringLiteral("not even an app error")}));
    }

    void aMissingPortIsReportedByName_data()
    {
        QTest::addColumn<QString>("expected");
        // The row tag decides which getter the test calls, so the tags must match the string
        // compared in the test body exactly.
        QTest::addRow("audio player") << QStringLiteral("Bad state: The audio player plug-in is not available");
        QTest::addRow("secure storage") << QStringLiteral("Bad state: The secure storage plug-in is not available");
    }
    void aMissingPortIsReportedByName()
    {
        QFETCH(QString, expected);
        Platform platform;
        try {
            // currentDataTag returns a C string, and wrapping it in QByteArray makes == compare
            // contents rather than pointers.
            if (QByteArray(QTest::currentDataTag()) == "audio player")
                platform.createAudioPlayer();
            else
                platform.secureStore();
            // This is reached only if the getter returned without throwing.
            QFAIL("expected a StateError");
        } catch (const StateError &error) {
            QCOMPARE(error.toString(), expected);
        }
    }

    void startupHooksRunOnceInOrderDespiteFailures()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        QStringList ran;
        // The hooks go into a list held outside this test object, not into the registry.
        addStartupHook({QStringLiteral("hydrate"), [&](Registry &) { ran << QStringLiteral("hydrate"); }});
        addStartupHook({QStringLiteral("broken"), [](Registry &) { throw AppError(QStringLiteral("x")); }});
        addStartupHook({QStringLiteral("library"), [&](Registry &) { ran << QStringLiteral("library"); }});
        QTest::ignoreMessage(QtWarningMsg, "broken failed to start: Exception: x");
        // The second call must do nothing; had the hooks run again, ran would hold four entries.
        runStartupHooksOnce(registry);
        runStartupHooksOnce(registry);
        QCOMPARE(ran, (QStringList{QStringLiteral("hydrate"), QStringLiteral("library")}));
    }
};

QTEST_GUILESS_MAIN(PluginRegistrationTest)
#include "plugin_registration_test.moc"
