#include "private_secret_service.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

QString PrivateSecretService::start()
{
    if (!m_home.isValid())
        return QStringLiteral("no temporary folder");
    const QString busPath = m_home.filePath(QStringLiteral("bus"));
    const QString config = m_home.filePath(QStringLiteral("bus.conf"));
    QFile conf(config);
    if (!conf.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + config;
    // A session bus with no service folders: nothing can be activated on it.
    conf.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path=" + busPath.toUtf8() + "</listen>"
               "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    conf.close();

    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, m_home.path().toLocal8Bit());
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busPath.toLocal8Bit());

    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork")});
    if (!m_bus.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start (package dbus-daemon)");
    if (!QTest::qWaitFor([&] { return QFile::exists(busPath); }, 5000))
        return QStringLiteral("the private bus did not come up");

    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000))
        return QStringLiteral("gnome-keyring-daemon did not start (package gnome-keyring)");
    m_keyring.write("throw-away-test-password");
    m_keyring.waitForBytesWritten(3000);
    m_keyring.closeWriteChannel();

    QProcess wait;
    wait.start(QStringLiteral("gdbus"), {QStringLiteral("wait"), QStringLiteral("--session"), QStringLiteral("--timeout"),
                                         QStringLiteral("10"), QStringLiteral("org.freedesktop.secrets")});
    if (!wait.waitForFinished(15000) || wait.exitCode() != 0)
        return QString::fromUtf8(m_keyring.readAllStandardError() + wait.readAllStandardError());
    return {};
}

bool PrivateSecretService::stopKeyring()
{
    m_keyring.terminate();
    return m_keyring.waitForFinished(5000);
}

void PrivateSecretService::stop()
{
    for (QProcess *process : {&m_keyring, &m_bus}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

QStringList PrivateSecretService::filesContaining(const QByteArray &text) const
{
    QStringList found;
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}
