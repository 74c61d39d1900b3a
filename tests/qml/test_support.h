#pragma once

#include <QObject>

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
    // An absolute path in the build tree for a screenshot with this name.
    Q_INVOKABLE QString screenshotPath(const QString &name) const;
};
