#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace halcyra::test {

// The real stand-in service with its demo stations, started on a free loopback port.
class DemoServerProcess {
public:
    DemoServerProcess() = default;
    ~DemoServerProcess();
    DemoServerProcess(const DemoServerProcess &) = delete;
    DemoServerProcess &operator=(const DemoServerProcess &) = delete;

    // Starts the program and waits until it listens; false (with the reason in error()) if not.
    bool start(const QString &program);
    QString baseUrl() const { return m_baseUrl; }
    QString stationUrl(const QString &name) const { return m_baseUrl + QStringLiteral("/demo/") + name; }
    QString error() const { return m_error; }
    // Ends the server at once, as a crash or a network failure would: open streams are cut.
    void stopNow();

private:
    QTemporaryDir m_dataDir;
    QProcess m_process;
    QString m_baseUrl;
    QString m_error;
};

} // namespace halcyra::test
