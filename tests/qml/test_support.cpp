/*
 * Carries out the QML tests' requests on the running app. Most helpers reach a provider through
 * Registry::instance, so the runner must set that registry before QML calls them. The sign-in
 * helpers and the browser helpers read the addresses the app opened from the fake platform passed
 * to setPlatform. Token expiry and history times come from Scheduler::current().now().
 */
#include "test_support.h"

#include "core/registry.h"
#include "core/scheduler.h"
#include "marlowen/providers/providers.h"
#include "providers/track_history.h"
#include "providers/alarm_clock.h"
#include "theme/theme_mode.h"

#include "fake_platform.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QUrlQuery>

void TestSupport::setThemeMode(const QString &mode)
{
    halcyra::Registry::instance()->read(halcyra::themeModeProvider)->setMode(halcyra::themeModeFromName(mode));
}

QString TestSupport::screenshotPath(const QString &name) const
{
    // The directory comes from the build's HALCYRA_SCREENSHOT_DIR and is created if it is missing.
    QDir dir(QStringLiteral(HALCYRA_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name + QStringLiteral(".png"));
}

void TestSupport::signIn(const QString &username)
{
    auto account = halcyra::Registry::instance()->read(halcyra::storeProvider);
    // The token expires 3600 s after the scheduler's current time.
    account->setOidcTokens(QStringLiteral("qml-test-token"), halcyra::Scheduler::current().now().addSecs(3600), std::nullopt);
    account->setUser({.username = username, .userId = QStringLiteral("u-qml")});
}

void TestSupport::signOut()
{
    auto account = halcyra::Registry::instance()->read(halcyra::storeProvider);
    account->clearOidcTokens();
    account->clearUser();
}

void TestSupport::denyLastSignIn()
{
    // Does nothing without a platform, or before the app has opened any sign-in address.
    if (!m_platform || m_platform->urlLauncher->opened.isEmpty())
        return;
    const QUrlQuery query(m_platform->urlLauncher->opened.last());
    QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    // The denial goes to the redirect's port and path on the loopback host. Its query is replaced
    // by error=access_denied and the sign-in's own state, as a provider reports a refusal.
    redirect.setHost(QStringLiteral("127.0.0.1"));
    redirect.setQuery(QUrlQuery{{QStringLiteral("error"), QStringLiteral("access_denied")},
                                {QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"))}});
    QNetworkReply *reply = m_browser.get(QNetworkRequest(redirect));
    // The reply is only deleted once it finishes; its result is never read.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void TestSupport::addHistoryEntry(const QString &title, const QString &station, int minutesAgo)
{
    // playedAt lies 60 × minutesAgo seconds before now, so 5 gives 300 s earlier; the station name
    // also serves as its uuid.
    halcyra::Registry::instance()->read(halcyra::trackHistoryStoreProvider)->add(
            {.title = title, .stationName = station, .stationUuid = station,
             .playedAt = halcyra::Scheduler::current().now().addSecs(-60 * minutesAgo)});
}

void TestSupport::clearHistory()
{
    halcyra::Registry::instance()->read(halcyra::trackHistoryStoreProvider)->clear();
}

QString TestSupport::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

QString TestSupport::lastOpenedUrl() const
{
    // Needs setPlatform first, and gives an empty string when nothing was opened.
    return m_platform->urlLauncher->opened.isEmpty() ? QString() : m_platform->urlLauncher->opened.constLast().toString(QUrl::FullyEncoded);
}

void TestSupport::setAlarm(const QString &stationName, int hour, int minute, int weekdays)
{
    halcyra::RadioStation station;
    station.stationuuid = QStringLiteral("alarm-station");
    station.name = stationName;
    station.url = QStringLiteral("http://127.0.0.1:9/alarm.mp3");
    halcyra::Registry::instance()->read(halcyra::alarmClockProvider)->setSettings(
            {.enabled = true, .time = QTime(hour, minute), .weekdays = weekdays, .station = station, .volume = 0.6});
}
