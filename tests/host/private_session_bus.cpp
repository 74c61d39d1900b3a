/*
 * Starts a dbus-daemon from a configuration written into the given folder and makes its address
 * this process's session bus address; stop() ends the daemon.
 */
#include "private_session_bus.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

bool PrivateSessionBus::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

QString PrivateSessionBus::start(const QString &folder)
{
    // The configuration lists no service folders, so nothing starts by activation; its policy
    // allows any send, name ownership and eavesdropping.
    const QString config = QDir(folder).filePath(QStringLiteral("bus.conf"));
    QFile conf(config);
    if (!conf.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + config;
    // unix:dir makes the daemon create its socket inside folder.
    conf.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=" + folder.toUtf8() + "</listen>"
               "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    conf.close();

    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start (package dbus-daemon)");
    // It prints its address once it listens.
    while (!m_daemon.canReadLine()) {
        // Each wait is up to 5 s; a daemon that exits before printing a line makes it fail.
        if (!m_daemon.waitForReadyRead(5000))
            return QStringLiteral("the private bus did not come up: ") + QString::fromLocal8Bit(m_daemon.readAllStandardError());
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // Only bus connections made after this point reach the private bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return {};
}

void PrivateSessionBus::stop()
{
    // Returns at once when never started or already stopped, so the destructor can call it after
    // stop().
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}
