#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace halcyra::test {

// The real local identity provider (tools/idp, Node.js) on a free loopback port, with one
// account, for one test; stopped on every way out of it.
class IdentityProviderProcess {
public:
    static QString clientId() { return QStringLiteral("halcyra-desktop"); }
    static QString user() { return QStringLiteral("listener"); }
    static QString password() { return QStringLiteral("correct horse"); }

    ~IdentityProviderProcess() { stop(); }

    static QString idpDir();
    static QString nodeExecutable();
    // Why the provider cannot run here (node or its packages missing), or empty.
    static QString missingPrerequisite();

    // Empty on success, otherwise why it did not start.
    QString start(bool rotateRefreshTokens, int accessTokenTtlSeconds);
    void stop();

    QUrl endpoint(const QString &path) const { return QUrl(baseUrl.toString() + path); }

    QUrl baseUrl;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace halcyra::test
