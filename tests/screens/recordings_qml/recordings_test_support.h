#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace halcyra::test { class FakePlatform; class TestHttpServer; }

// What the recordings screens' QML tests need from outside QML: a signed-in listener, a
// loopback stand-in for the service with the recordings (and their waveforms) a test gives,
// the theme mode, and where pictures go.
class RecordingsTestSupport : public QObject {
    Q_OBJECT
public:
    explicit RecordingsTestSupport(QObject *parent = nullptr);
    ~RecordingsTestSupport() override;

    void setPlatform(halcyra::test::FakePlatform *platform) { m_platform = platform; }
    // The stand-in's address, for the app's settings (before anything reads them).
    QString serviceUrl() const;

    Q_INVOKABLE void setThemeMode(const QString &mode);
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void signOut();
    // The list the service answers: a JSON array as text.
    Q_INVOKABLE void serveRecordings(const QString &json);
    // Requests the stand-in has had for that path.
    Q_INVOKABLE int requestsTo(const QString &path) const;
    Q_INVOKABLE QString screenshotPath(const QString &name) const;

private:
    std::unique_ptr<halcyra::test::TestHttpServer> m_server;
    halcyra::test::FakePlatform *m_platform = nullptr;
};
