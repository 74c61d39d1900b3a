// Qt Quick Test runner for the screens of a signed-in listener against the real stand-in
// service and a real identity provider, with a small website on loopback for stream
// discovery. The audio player is the fake one.

#include "core/registry.h"
#include "providers/audio_provider.h"
#include "providers/handoff_provider.h"
#include "services/device_identity.h"
#include "theme/neu_style.h"

#include "await_task.h"
#include "fake_platform.h"
#include "qml/test_support.h"
#include "signed_in_service.h"
#include "test_http_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QTest>
#include <QtQuickTest>

#include <memory>

extern void qml_register_types_Halcyra();

// The service and website addresses that the QML tests type into forms.
class SignedInSupport : public QObject {
    Q_OBJECT
public:
    SignedInSupport(halcyra::test::SignedInService &service, halcyra::test::TestHttpServer &website)
        : m_service(service)
        , m_website(website)
    {
    }
    Q_INVOKABLE QString stationUrl(const QString &name) const { return m_service.stationUrl(name); }
    Q_INVOKABLE QString websiteUrl(const QString &path) const { return m_website.url(path).toString(); }
    // Another computer of the listener reports a demo station as playing; true once stored.
    Q_INVOKABLE bool reportFromAnotherDevice(const QString &station, const QString &deviceName, int positionSeconds)
    {
        return putNowPlaying(station, QStringLiteral("another-computer"), deviceName, positionSeconds);
    }
    // This computer is the last that played: no home screen offers anything afterwards.
    Q_INVOKABLE bool reportFromThisDevice(const QString &station)
    {
        const halcyra::DeviceIdentity self = *halcyra::Registry::instance()->read(halcyra::deviceIdentityProvider);
        return putNowPlaying(station, self.deviceId, self.deviceName, 0);
    }
    // Whether some home screen still holds the offer it fetched; a new one asks afresh only
    // once none does.
    Q_INVOKABLE bool handoffCandidateHeld() const
    {
        return halcyra::Registry::instance()->contains(halcyra::handoffCandidateProvider.keyFor());
    }
    // Stops whatever the engine plays here (a banner is offered only to an idle computer).
    Q_INVOKABLE void stopPlayback() const
    {
        halcyra::test::awaitTask(halcyra::Registry::instance()->read(halcyra::audioPlayerProvider)->stop());
    }

private:
    bool putNowPlaying(const QString &station, const QString &deviceId, const QString &deviceName, int positionSeconds)
    {
        const QJsonObject stationJson{{QStringLiteral("stationuuid"), QString(QStringLiteral("demo-") + station)},
                                      {QStringLiteral("name"), QString(QStringLiteral("Halcyra ") + station)},
                                      {QStringLiteral("url"), m_service.stationUrl(station.toLower())}};
        const QJsonObject record{{QStringLiteral("item"), QJsonObject{{QStringLiteral("type"), QStringLiteral("radio")},
                                                                      {QStringLiteral("station"), stationJson}}},
                                 {QStringLiteral("position_seconds"), positionSeconds},
                                 {QStringLiteral("is_playing"), false},
                                 {QStringLiteral("device_id"), deviceId},
                                 {QStringLiteral("device_name"), deviceName}};
        QNetworkRequest request(QUrl(m_service.baseUrl() + QStringLiteral("/api/podcasts/now-playing")));
        request.setRawHeader("Authorization", "Bearer " + m_service.accessToken().toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.put(request, QJsonDocument(record).toJson(QJsonDocument::Compact)));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return false;
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 == 2;
    }

    halcyra::test::SignedInService &m_service;
    halcyra::test::TestHttpServer &m_website;
    QNetworkAccessManager m_network;
};

class QuickSignedInTestSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        qml_register_types_Halcyra();
        halcyra::useNeuStyle();
        if (!m_service.start())
            qFatal("the signed-in service did not start: %s", qPrintable(m_service.error()));
        if (!m_website.listen())
            qFatal("the test website did not start");
        // A page that links a playlist of two of the service's demo stations.
        const QByteArray pls = "[playlist]\nNumberOfEntries=2\nFile1=" + m_service.stationUrl(QStringLiteral("lofi")).toUtf8()
                               + "\nFile2=" + m_service.stationUrl(QStringLiteral("jazz")).toUtf8() + "\nVersion=2\n";
        m_website.route("GET", QStringLiteral("/radio/listen.pls"),
                        halcyra::test::ScriptedReply{.headers = {{"Content-Type", "audio/x-scpls"}}, .body = pls});
        m_website.route("GET", QStringLiteral("/radio/"),
                        halcyra::test::ScriptedReply{.headers = {{"Content-Type", "text/html"}},
                                                     .body = "<html><head><title>Harbour Lights Radio</title></head>"
                                                             "<body><a href=\"listen.pls\">Listen</a></body></html>"});
        m_registry = std::make_unique<halcyra::Registry>(m_fake.platform);
        m_service.useIn(*m_registry);
        if (!m_service.signIn(*m_registry))
            qFatal("sign-in failed: %s", qPrintable(m_service.error()));
        halcyra::Registry::setInstance(m_registry.get());
        m_support.setPlatform(&m_fake);
        m_signedIn = std::make_unique<SignedInSupport>(m_service, m_website);
        qmlRegisterSingletonInstance("HalcyraTest", 1, 0, "TestSupport", &m_support);
        qmlRegisterSingletonInstance("HalcyraTest", 1, 0, "SignedIn", m_signedIn.get());
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
    void cleanupTestCase()
    {
        halcyra::Registry::setInstance(nullptr);
        m_registry.reset();
    }

private:
    halcyra::test::SignedInService m_service;
    halcyra::test::TestHttpServer m_website;
    halcyra::test::FakePlatform m_fake;
    TestSupport m_support;
    std::unique_ptr<SignedInSupport> m_signedIn;
    std::unique_ptr<halcyra::Registry> m_registry;
};

QUICK_TEST_MAIN_WITH_SETUP(halcyra_qml_signed_in, QuickSignedInTestSetup)
#include "quick_test_signed_in_main.moc"
