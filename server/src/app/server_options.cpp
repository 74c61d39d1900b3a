#include "app/server_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

namespace halcyra::server {

namespace {

bool parseListen(const QString &text, ServerOptions &options)
{
    const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
    const QHostAddress address(url.host());
    if (!url.isValid() || address.isNull() || url.port() < 0 || !url.path().isEmpty())
        return false;
    options.listenAddress = address;
    options.listenPort = static_cast<quint16>(url.port());
    return true;
}

bool isWebUrl(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"http" || url.scheme() == u"https");
}

} // namespace

std::optional<ServerOptions> parseServerOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Halcyra service stand-in.\n"
                                                    "Commands: (none) serve; import-stations FILE.json"));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port (127.0.0.1:8787)."),
                                    QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8787"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder for the SQLite database."),
                                     QStringLiteral("dir"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("sqlite:PATH, postgres://user@/db?host=/socket/dir or "
                                                     "postgres://user:password@host:port/db."),
                                      QStringLiteral("url"));
    const QCommandLineOption idp(QStringLiteral("idp"), QStringLiteral("OpenID Connect provider (issuer) address."),
                                 QStringLiteral("url"), QStringLiteral(HALCYRA_DEFAULT_IDP_URL));
    const QCommandLineOption publicUrl(QStringLiteral("public-url"),
                                       QStringLiteral("Address clients reach this server at (for demo stations)."),
                                       QStringLiteral("url"));
    const QCommandLineOption demoDir(QStringLiteral("demo-dir"), QStringLiteral("Folder of the generated demo audio."),
                                     QStringLiteral("dir"), QStringLiteral(HALCYRA_DEMO_DIR));
    const QCommandLineOption upstream(QStringLiteral("directory-upstream"),
                                      QStringLiteral("Forward directory calls to this radio-browser compatible API."),
                                      QStringLiteral("url"));
    parser.addOptions({listen, dataDir, database, idp, publicUrl, demoDir, upstream});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("import-stations FILE.json"));
    parser.process(arguments);

    ServerOptions options;
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        options.command = positional.first();
        options.commandArguments = positional.mid(1);
        if (options.command != u"import-stations" || options.commandArguments.size() != 1) {
            std::fprintf(stderr, "usage: halcyra-server [options] import-stations FILE.json\n");
            return std::nullopt;
        }
    }
    if (!parseListen(parser.value(listen), options)) {
        std::fprintf(stderr, "--listen needs host:port, for example 127.0.0.1:8787\n");
        return std::nullopt;
    }
    options.dataDir = parser.isSet(dataDir)
        ? parser.value(dataDir)
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/halcyra-server");
    options.databaseUrl = parser.isSet(database) ? parser.value(database)
                                                 : QStringLiteral("sqlite:") + options.dataDir + QStringLiteral("/halcyra.sqlite");
    options.idpUrl = QUrl(parser.value(idp), QUrl::StrictMode);
    options.publicUrl = parser.value(publicUrl);
    while (options.publicUrl.endsWith(u'/'))
        options.publicUrl.chop(1);
    options.demoDir = parser.value(demoDir);
    if (parser.isSet(upstream))
        options.directoryUpstream = QUrl(parser.value(upstream), QUrl::StrictMode);
    if (!isWebUrl(options.idpUrl) || (!options.publicUrl.isEmpty() && !isWebUrl(QUrl(options.publicUrl)))
        || (parser.isSet(upstream) && !isWebUrl(options.directoryUpstream))) {
        std::fprintf(stderr, "--idp, --public-url and --directory-upstream need http(s) addresses\n");
        return std::nullopt;
    }
    return options;
}

} // namespace halcyra::server
