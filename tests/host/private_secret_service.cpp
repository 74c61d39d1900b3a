/*
 * Runs a Secret Service that only this process reaches: start() points HOME and the XDG folders at
 * the temporary home, drops the display variables, brings up the private bus, then launches
 * gnome-keyring-daemon and waits until org.freedesktop.secrets is on the bus. stop() ends the
 * keyring before the bus, and filesContaining() scans the home for stored text.
 */
#include "private_secret_service.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

QString PrivateSecretService::start()
{
    if (!m_home.isValid())
        return QStringLiteral("no temporary folder");
    // Set before the bus and keyring start, so both child processes inherit the temporary home.
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, m_home.path().toLocal8Bit());
    // With no display variables, nothing started here can open a password prompt.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    if (const QString failed = m_bus.start(m_home.path()); !failed.isEmpty())
        return failed;

    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000))
        return QStringLiteral("gnome-keyring-daemon did not start (package gnome-keyring)");
    // --unlock reads the password from stdin; closing the write channel ends that input so the
    // daemon carries on.
    m_keyring.write("throw-away-test-password");
    m_keyring.waitForBytesWritten(3000);
    m_keyring.closeWriteChannel();

    QProcess wait;
    wait.start(QStringLiteral("gdbus"), {QStringLiteral("wait"), QStringLiteral("--session"), QStringLiteral("--timeout"),
                                         QStringLiteral("10"), QStringLiteral("org.freedesktop.secrets")});
    // gdbus waits up to 10 s for the name; if it fails, the stderr of both processes explains why.
    if (!wait.waitForFinished(15000) || wait.exitCode() != 0)
        return QString::fromUtf8(m_keyring.readAllStandardError() + wait.readAllStandardError());
    return {};
}

bool PrivateSecretService::stopKeyring()
{
    m_keyring.terminate();
    // False when the daemon has not exited within 5 s.
    return m_keyring.waitForFinished(5000);
}

void PrivateSecretService::stop()
{
    // Terminate first, and kill only if the daemon ignores that for 3 s.
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(3000)) {
            m_keyring.kill();
            m_keyring.waitForFinished(3000);
        }
    }
    m_bus.stop();
}

QStringList PrivateSecretService::filesContaining(const QByteArray &text) const
{
    QStringList found;
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // Unreadable files are skipped; each readable one is read whole.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}
