#pragma once

// Private networks for discovery tests: two network namespaces joined by a veth pair, one
// for the code under test and one for simulated speakers. Nothing is sent on the machine's
// own interfaces: every address and the multicast route exist only inside the namespaces.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <memory>
#include <vector>

namespace halcyra::test {

class NetworkNamespaces {
public:
    // Namespace names carry the pid, so parallel or crashed runs never collide.
    NetworkNamespaces()
        : m_client(QStringLiteral("hcd%1c").arg(QCoreApplication::applicationPid()))
        , m_speakers(QStringLiteral("hcd%1s").arg(QCoreApplication::applicationPid()))
    {
    }
    ~NetworkNamespaces() { tearDown(); }
    NetworkNamespaces(const NetworkNamespaces &) = delete;
    NetworkNamespaces &operator=(const NetworkNamespaces &) = delete;

    // Empty when the namespaces exist; otherwise why they could not be made.
    QString setUp(const QString &clientAddress, const QStringList &speakerAddresses, int prefixLength)
    {
        if (::geteuid() != 0)
            return QStringLiteral("creating network namespaces needs root");
        m_ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
        if (m_ip.isEmpty())
            m_ip = QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (m_ip.isEmpty())
            return QStringLiteral("the ip program (iproute2) is not installed");
        if (QString error = run({QStringLiteral("netns"), QStringLiteral("add"), m_client}); !error.isEmpty())
            return error;
        m_created.push_back(m_client);
        if (QString error = run({QStringLiteral("netns"), QStringLiteral("add"), m_speakers}); !error.isEmpty())
            return error;
        m_created.push_back(m_speakers);

        const QString prefix = u'/' + QString::number(prefixLength);
        QList<QStringList> commands{
            // Both ends are created inside the namespaces: the pair never appears on the host.
            {QStringLiteral("-n"), m_client, QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("eth0"),
             QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
             QStringLiteral("eth0"), QStringLiteral("netns"), m_speakers},
            {QStringLiteral("-n"), m_client, QStringLiteral("addr"), QStringLiteral("add"), clientAddress + prefix,
             QStringLiteral("dev"), QStringLiteral("eth0")},
        };
        for (const QString &address : speakerAddresses)
            commands.append({QStringLiteral("-n"), m_speakers, QStringLiteral("addr"), QStringLiteral("add"),
                             address + prefix, QStringLiteral("dev"), QStringLiteral("eth0")});
        for (const QString &ns : {m_client, m_speakers}) {
            commands.append({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                             QStringLiteral("up")});
            commands.append({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("eth0"),
                             QStringLiteral("up"), QStringLiteral("multicast"), QStringLiteral("on")});
            commands.append({QStringLiteral("-n"), ns, QStringLiteral("route"), QStringLiteral("add"),
                             QStringLiteral("224.0.0.0/4"), QStringLiteral("dev"), QStringLiteral("eth0")});
        }
        for (const QStringList &command : commands) {
            if (QString error = run(command); !error.isEmpty())
                return error;
        }
        return {};
    }

    void tearDown()
    {
        for (const QString &ns : m_created)
            run({QStringLiteral("netns"), QStringLiteral("delete"), ns});
        m_created.clear();
    }

    const QString &client() const { return m_client; }
    const QString &speakers() const { return m_speakers; }

    // A process started inside a namespace (`ip netns exec` replaces itself with the program).
    std::unique_ptr<QProcess> start(const QString &ns, const QString &program, const QStringList &arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->start(m_ip, QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns, program} + arguments);
        return process;
    }

private:
    QString run(const QStringList &arguments) const
    {
        QProcess ip;
        ip.start(m_ip, arguments);
        if (!ip.waitForFinished(10000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
            return QStringLiteral("ip %1 failed: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
        return {};
    }

    QString m_ip;
    QString m_client;
    QString m_speakers;
    QStringList m_created;
};

} // namespace halcyra::test
