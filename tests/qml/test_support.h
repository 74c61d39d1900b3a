#pragma once

#include <QNetworkAccessManager>
#include <QObject>

namespace halcyra::test { class FakePlatform; }

// What the QML tests need from outside QML: the theme mode to show, and where pictures go.
class TestSupport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // "light" or "dark"
    Q_INVOKABLE void setThemeMode(const QString &mode);
    // Puts the account in memory signed in (a token for an hour) as username, or signed out.
    Q_INVOKABLE void signIn(const QString &username);
    Q_INVOKABLE void signOut();
    // Plays the browser for the newest sign-in: the provider's redirect with "access_denied".
    Q_INVOKABLE void denyLastSignIn();
    // Sets the alarm to wake to a station of this name at hour:minute on the weekdays (bits,
    // Monday lowest), switched on.
    Q_INVOKABLE void setAlarm(const QString &stationName, int hour, int minute, int weekdays);
    void setPlatform(halcyra::test::FakePlatform *platform) { m_platform = platform; }
    // Adds a title to the track history, heard minutesAgo minutes before now; clears it.
    Q_INVOKABLE void addHistoryEntry(const QString &title, const QString &station, int minutesAgo);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE QString clipboardText() const;
    // The address the app last asked the browser to open, or "".
    Q_INVOKABLE QString lastOpenedUrl() const;
    // An absolute path in the build tree for a screenshot with this name.
    Q_INVOKABLE QString screenshotPath(const QString &name) const;

private:
    halcyra::test::FakePlatform *m_platform = nullptr;
    QNetworkAccessManager m_browser;
};
