// Qt Quick tests of the player bar, the now-playing screen and the speaker sheet: the
// module's own components over the real engine, whose audio player is a fake the tests drive.

#include "core/registry.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "theme/neu_style.h"

#include "fake_platform.h"
#include "player_fixtures.h"
#include "player_test_driver.h"
#include "qml/test_support.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQuickTest>

#include <memory>

// The Halcyra module's type registration, called before any QML loads.
extern void qml_register_types_Halcyra();

using namespace halcyra;

class PlayerQuickTestSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // Runs before the QML engine exists. The provider overrides are in place before the registry
    // becomes the global one and before the driver reads the audio player from it. The search
    // script and the station store are shared between the provider factories and the driver, so
    // whatever the driver sets is what the app's providers see.
    void applicationAvailable()
    {
        qml_register_types_Halcyra();
        useNeuStyle();
        m_fake = std::make_unique<test::FakePlatform>();
        m_registry = std::make_unique<Registry>(m_fake->platform);
        // Clicks are counted at a closed loopback port: nothing leaves the machine.
        m_registry->overrideWith(appSettingsProvider, [](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = QStringLiteral("http://127.0.0.1:9")});
        });
        auto search = std::make_shared<test::ScriptedSpeakerSearch>();
        m_registry->overrideWith(sonosProvider, [search](Ref &) {
            return std::make_shared<SonosNotifier>(test::ScriptedSpeakerSearch::searchFor(search));
        });
        auto userStations = std::make_shared<test::FakeUserStations>();
        // The explicit return type turns the fake into the interface pointer the provider holds.
        m_registry->overrideWith(userStationsAccessProvider, [userStations](Ref &) -> std::shared_ptr<UserStationsAccess> {
            return userStations;
        });
        Registry::setInstance(m_registry.get());
        m_driver = std::make_unique<test::PlayerTestDriver>(*m_fake, *m_registry, search, userStations);
        qmlRegisterSingletonInstance("HalcyraTest", 1, 0, "TestSupport", &m_support);
        qmlRegisterSingletonInstance("HalcyraTest", 1, 0, "PlayerTest", m_driver.get());
    }
    // Lets the engine find the module's QML under the resource root.
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
    // Teardown runs in reverse. The driver holds references to the platform and the registry, so
    // it goes first, and the global instance is cleared before the registry it points to is
    // destroyed.
    void cleanupTestCase()
    {
        m_driver.reset();
        Registry::setInstance(nullptr);
        m_registry.reset();
        m_fake.reset();
    }

private:
    TestSupport m_support;
    std::unique_ptr<test::FakePlatform> m_fake;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<test::PlayerTestDriver> m_driver;
};

QUICK_TEST_MAIN_WITH_SETUP(halcyra_player_qml, PlayerQuickTestSetup)
#include "player_quick_test_main.moc"
