/*
 * Backs the recordings QML tests with a local HTTP server and helpers that QML can call. The
 * constructor starts the server with default routes: an empty recording list, generated waveform
 * peaks, 404 for other recording paths and 204 for deletions. serviceUrl feeds the settings
 * override, serveRecordings swaps the list answer, and requestsTo counts what the server received.
 * Theme and sign-in go through the global registry, so Registry::setInstance must have run before
 * QML calls them.
 */
#include "recordings_test_support.h"

#include "core/registry.h"
#include "core/scheduler.h"
#include "marlowen/providers/providers.h"
#include "theme/theme_mode.h"

#include "fake_platform.h"
#include "test_http_server.h"

#include <QDir>

#include <cmath>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// A waveform with some shape: loud and quiet passages.
QByteArray waveformJson()
{
    QByteArray peaks;
    for (int i = 0; i < 2000; ++i) {
        // The envelope swings between 0.15 and 0.95 over a long period while the fast sine adds
        // detail, so every peak lies in 0..0.95, written with three decimals.
        const double envelope = 0.55 + 0.4 * std::sin(i / 160.0);
        const double value = std::abs(std::sin(i * 0.37) * envelope);
        peaks += (i ? "," : "") + QByteArray::number(value, 'f', 3);
    }
    return "{\"peaks\":[" + peaks + "]}";
}
} // namespace

RecordingsTestSupport::RecordingsTestSupport(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<TestHttpServer>())
{
    m_server->listen();
    // The list answer stays an empty array until serveRecordings replaces this route.
    m_server->route("GET", QStringLiteral("/api/recordings"), ScriptedReply::json("[]"));
    // A recording path ending in /waveform gets the generated peaks; every other recording path
    // answers 404.
    m_server->route("GET", QStringLiteral("/api/recordings/*"), [](const RecordedRequest &request) {
        if (request.path.endsWith(u"/waveform"))
            return ScriptedReply::json(waveformJson());
        return ScriptedReply::text("", 404);
    });
    m_server->route("DELETE", QStringLiteral("/api/recordings/*"), ScriptedReply::text("", 204));
}

RecordingsTestSupport::~RecordingsTestSupport() = default;

QString RecordingsTestSupport::serviceUrl() const
{
    return m_server->baseUrl();
}

void RecordingsTestSupport::setThemeMode(const QString &mode)
{
    Registry::instance()->read(themeModeProvider)->setMode(themeModeFromName(mode));
}

void RecordingsTestSupport::signIn()
{
    auto account = Registry::instance()->read(storeProvider);
    // The token expires one hour after the scheduler's current time.
    account->setOidcTokens(QStringLiteral("qml-test-token"), Scheduler::current().now().addSecs(3600), std::nullopt);
    account->setUser({.username = QStringLiteral("listener"), .userId = QStringLiteral("u-qml")});
}

void RecordingsTestSupport::signOut()
{
    auto account = Registry::instance()->read(storeProvider);
    account->clearOidcTokens();
    account->clearUser();
}

void RecordingsTestSupport::serveRecordings(const QString &json)
{
    m_server->route("GET", QStringLiteral("/api/recordings"), ScriptedReply::json(json.toUtf8()));
}

int RecordingsTestSupport::requestsTo(const QString &path) const
{
    return int(m_server->requestsTo(path).size());
}

QString RecordingsTestSupport::screenshotPath(const QString &name) const
{
    QDir dir(QStringLiteral(HALCYRA_SCREENSHOT_DIR));
    // Creates the screenshot folder if it is missing, so saving a picture to the returned path
    // cannot fail for lack of a folder.
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name + QStringLiteral(".png"));
}
