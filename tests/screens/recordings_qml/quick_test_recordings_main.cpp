// Qt Quick Test runner for the recordings screens: the module's own types, a fresh registry on
// a fake platform whose service is a loopback stand-in, and qrc:/ as import path.
#include "core/registry.h"
#include "providers/app_settings_provider.h"
#include "theme/neu_style.h"

#include "fake_platform.h"
#include "recordings_test_support.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQuickTest>

#include <memory>

// Registers the module's own QML types; the Qt build generates this function for the Halcyra
// module, so only its declaration is needed here.
extern void qml_register_types_Halcyra();

class QuickTestSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // Order matters: the support object must exist first so its server address can go into the
    // settings override, and the override is in place before the registry becomes the global
    // instance that QML code reads.
    void applicationAvailable()
    {
        qml_register_types_Halcyra();
        halcyra::useNeuStyle();
        m_support = std::make_unique<RecordingsTestSupport>();
        m_fake = std::make_unique<halcyra::test::FakePlatform>();
        m_registry = std::make_unique<halcyra::Registry>(m_fake->platform);
        m_registry->overrideWith(halcyra::appSettingsProvider, [url = m_support->serviceUrl()](halcyra::Ref &) {
            return std::make_shared<halcyra::AppSettings>(halcyra::AppSettings{.serviceUrl = url});
        });
        halcyra::Registry::setInstance(m_registry.get());
        m_support->setPlatform(m_fake.get());
        // QML tests reach the helper as the singleton TestSupport after importing HalcyraTest 1.0.
        qmlRegisterSingletonInstance("HalcyraTest", 1, 0, "TestSupport", m_support.get());
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
    // The global instance is cleared before the registry it points to is destroyed, and the
    // registry goes before the fake platform it was built from.
    void cleanupTestCase()
    {
        halcyra::Registry::setInstance(nullptr);
        m_registry.reset();
        m_fake.reset();
        m_support.reset();
    }

private:
    std::unique_ptr<RecordingsTestSupport> m_support;
    std::unique_ptr<halcyra::test::FakePlatform> m_fake;
    std::unique_ptr<halcyra::Registry> m_registry;
};

QUICK_TEST_MAIN_WITH_SETUP(halcyra_recordings_qml, QuickTestSetup)
#include "quick_test_recordings_main.moc"
