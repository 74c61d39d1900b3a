/*
 * Runs the service program as a child process on a loopback port, found by briefly listening on a
 * free one. It waits until the program prints "listening on". It stops the process either gently,
 * in the destructor, or at once, through stopNow.
 */
#include "demo_server_process.h"

#include <QDeadlineTimer>
#include <QTcpServer>

namespace halcyra::test {

DemoServerProcess::~DemoServerProcess()
{
    // A process that never started, or already ended, needs no stopping.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end first, and kills it only if it has not finished within 10 s.
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

void DemoServerProcess::stopNow()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

bool DemoServerProcess::start(const QString &program)
{
    QTcpServer probe;
    if (!m_dataDir.isValid() || !probe.listen(QHostAddress::LocalHost)) {
        m_error = QStringLiteral("no temporary folder or free port");
        return false;
    }
    // The port is taken from the probe and then released, so that the server can listen on it.
    const quint16 port = probe.serverPort();
    probe.close();
    m_baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--data-dir"),
                              m_dataDir.path(), QStringLiteral("--idp"), QStringLiteral("http://127.0.0.1:9"),
                              // the demo stations are on loopback: the relay and the mirrors may reach them
                              QStringLiteral("--allow-loopback-fetch")});
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    QByteArray output;
    const QDeadlineTimer deadline(60000);
    // Output is gathered across reads, because the ready line may arrive in pieces.
    while (!output.contains("listening on")) {
        // The wait is at least 1 ms, so a remaining time of 0 or below is never passed to
        // waitForReadyRead.
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            // Everything the program printed so far goes into the error.
            m_error = QStringLiteral("halcyra-server did not start: ") + QString::fromUtf8(output);
            return false;
        }
        output += m_process.readAll();
    }
    return true;
}

} // namespace halcyra::test
