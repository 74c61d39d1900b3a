// Qt Quick Test runner for views that load from the real stand-in service: the server runs
// on loopback with the demo stations and an imported catalogue of 120 more, and the app's
// settings point at it. The audio player is the fake one, driven from QML.

#include "core/registry.h"
#include "providers/app_settings_provider.h"
#include "theme/neu_style.h"

#include "fake_platform.h"
#include "fake_player_control.h"
#include "qml/test_support.h"
#include "server_process.h" // the server tests' own fixture

#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

extern void qml_register_types_Halcyra();

class QuickServerTestSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        qml_register_types_Halcyra();
        halcyra::useNeuStyle();
        m_server = std::make_unique<ServerProcess>();
        const QString database = QStringLiteral("sqlite:") + m_server->scratchDir() + QStringLiteral("/catalogue.sqlite");
        if (!ServerProcess::importStations(database, QStringLiteral(HALCYRA_TEST_DATA "/catalogue_archive_120.json")))
            qFatal("import-stations failed");
        // The identity provider is never reached by these tests: a closed port.
        if (!m_server->start({QStringLiteral("--database"), database, QStringLiteral("--idp"), QStringLiteral("http://127.0.0.1:9"),
                              QStringLiteral("--allow-loopback-fetch")}))
            qFatal("halcyra-server did not start: %s", qPrintable(m_server->log()));
        m_fake = std::make_unique<halcyra::test::FakePlatform>();
        m_registry = std::make_unique<halcyra::Registry>(m_fake->platform);
        m_registry->overrideWith(halcyra::appSettingsProvider, [url = m_server->baseUrl()](halcyra::Ref &) {
            return std::make_shared<halcyra::AppSettings>(halcyra::AppSettings{.serviceUrl = url});
        });
        halcyra::Registry::setInstance(m_registry.get());
        m_player = std::make_unique<FakePlayerControl>(*m_fake);
        qmlRegisterSingletonInstance("HalcyraTest", 1, 0, "TestSupport", &m_support);
        qmlRegisterSingletonInstance("HalcyraTest", 1, 0, "FakePlayer", m_player.get());
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
    void cleanupTestCase()
    {
        halcyra::Registry::setInstance(nullptr);
        m_registry.reset();
        m_player.reset();
        m_fake.reset();
        m_server.reset();
    }

private:
    TestSupport m_support;
    std::unique_ptr<FakePlayerControl> m_player;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<halcyra::test::FakePlatform> m_fake;
    std::unique_ptr<halcyra::Registry> m_registry;
};

QUICK_TEST_MAIN_WITH_SETUP(halcyra_qml_server, QuickServerTestSetup)
#include "quick_test_server_main.moc"
