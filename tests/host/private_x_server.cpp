#include "private_x_server.h"

#include <QStandardPaths>

bool PrivateXServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

QString PrivateXServer::start()
{
    // -displayfd 1: Xvfb takes the first free display and writes its number to stdout once it
    // accepts clients, so two tests never race for one display.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1280x800x24")});
    if (!m_server.waitForStarted(5000))
        return QStringLiteral("Xvfb did not start (package xvfb)");
    while (!m_server.canReadLine()) {
        if (!m_server.waitForReadyRead(15000))
            return QStringLiteral("Xvfb did not come up: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
    }
    m_display = u':' + QString::fromLatin1(m_server.readLine()).trimmed();
    return {};
}

void PrivateXServer::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(3000)) {
        m_server.kill();
        m_server.waitForFinished(3000);
    }
}
