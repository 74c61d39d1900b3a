/*
 * Runs the Node.js identity provider from the source tree's tools/idp for a test. start writes a
 * one-account users file into the object's temporary folder and launches server.mjs on port 0 with
 * the given token options. It then reads standard output until the "idp listening on" line yields
 * the loopback URL kept in baseUrl. Each failure comes back as a text, and empty means success.
 * missingPrerequisite reports a missing node or node_modules before any start, and stop, also run
 * by the destructor, terminates the process and kills it if it lingers.
 */
#include "identity_provider_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace halcyra::test {

QString IdentityProviderProcess::idpDir()
{
    return QStringLiteral(HALCYRA_SOURCE_DIR "/tools/idp");
}

QString IdentityProviderProcess::nodeExecutable()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // Falls back to "nodejs" when "node" is not found; the result is empty when neither is found.
    return node.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("nodejs")) : node;
}

QString IdentityProviderProcess::missingPrerequisite()
{
    if (nodeExecutable().isEmpty())
        return QStringLiteral("node is not on the PATH: run scripts/install-deps");
    if (!QDir(idpDir() + QStringLiteral("/node_modules")).exists())
        return QStringLiteral("tools/idp/node_modules is missing: run scripts/install-deps");
    return {};
}

QString IdentityProviderProcess::start(bool rotateRefreshTokens, int accessTokenTtlSeconds)
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    const QString usersFile = m_dir.filePath(QStringLiteral("users.json"));
    QFile file(usersFile);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + usersFile;
    // The account must match user() and password() in the header, which the tests pass to the
    // login bot.
    file.write(R"([{"username":"listener","password":"correct horse","name":"Lis Tener","email":"listener@example.org"}])");
    file.close();

    m_process.setProgram(nodeExecutable());
    // Port 0 lets the provider take any free port; the real one is read back from its output.
    m_process.setArguments({idpDir() + QStringLiteral("/server.mjs"), QStringLiteral("--port"), QStringLiteral("0"),
                            QStringLiteral("--users-file"), usersFile, QStringLiteral("--client-id"), clientId(),
                            QStringLiteral("--access-token-ttl"), QString::number(accessTokenTtlSeconds),
                            QStringLiteral("--rotate-refresh-tokens"),
                            rotateRefreshTokens ? QStringLiteral("true") : QStringLiteral("false")});
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("node did not start: ") + m_process.errorString();
    static const QRegularExpression ready(QStringLiteral(R"(idp listening on (http://127\.0\.0\.1:\d+))"));
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // Matched against all output so far, so a ready line split across reads is still found.
        const auto match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            baseUrl = QUrl(match.captured(1));
            return {};
        }
        if (m_process.state() != QProcess::Running)
            break;
        // Waits no longer than what is left of the 20 s deadline, but at least 1 ms.
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        output += m_process.readAllStandardOutput();
    }
    // Standard error is appended so that a failing start shows why.
    return QStringLiteral("provider not ready: ") + QString::fromUtf8(output + m_process.readAllStandardError());
}

void IdentityProviderProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Five seconds after terminate the process is killed, then given five more seconds to end.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace halcyra::test
