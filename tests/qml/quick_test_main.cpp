// Qt Quick Test runner for the app's QML: the module's own types, a fresh registry on a fake
// platform, and qrc:/ as import path (Qt 6.4 cannot load modules by name from resources).

#include "core/registry.h"
#include "theme/neu_style.h"

#include "fake_platform.h"
#include "test_support.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQuickTest>

#include <memory>

extern void qml_register_types_Halcyra();

class QuickTestSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        qml_register_types_Halcyra();
        halcyra::useNeuStyle();
        m_fake = std::make_unique<halcyra::test::FakePlatform>();
        m_registry = std::make_unique<halcyra::Registry>(m_fake->platform);
        halcyra::Registry::setInstance(m_registry.get());
        m_support.setPlatform(m_fake.get());
        qmlRegisterSingletonInstance("HalcyraTest", 1, 0, "TestSupport", &m_support);
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
    void cleanupTestCase()
    {
        halcyra::Registry::setInstance(nullptr);
        m_registry.reset();
        m_fake.reset();
    }

private:
    TestSupport m_support;
    std::unique_ptr<halcyra::test::FakePlatform> m_fake;
    std::unique_ptr<halcyra::Registry> m_registry;
};

QUICK_TEST_MAIN_WITH_SETUP(halcyra_qml, QuickTestSetup)
#include "quick_test_main.moc"
