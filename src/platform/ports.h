#pragma once

// The interfaces through which the app reaches the operating system. The host registers
// one implementation of each; tests register fakes.

#include <QDir>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace halcyra {

// Texts kept in the operating system's keychain. A store that cannot be reached fails
// with an AppError; it never falls back to plain text.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Small key-value preferences (theme mode, playback speed, device identity ...).
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual QVariant value(const QString &key, const QVariant &fallback = {}) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual bool contains(const QString &key) const = 0;
};

// Opens an address in the default browser; false when nothing could open it.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

struct FileFilter {
    QString label;          // "OPML files"
    QStringList patterns;   // {"*.opml", "*.xml"}
};

// Lets the user choose a file to read, or a place to write one; none when they cancel.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QList<FileFilter> filters) = 0;
    // suggestedName: the file name offered at first ("My stations.m3u"). The dialog asks
    // before an existing file is replaced.
    virtual QCoro::Task<std::optional<QString>> pickSaveFile(QString title, QList<FileFilter> filters,
                                                             QString suggestedName) = 0;
};

struct PackageInfo {
    QString appName;
    QString version;
    QString buildNumber;
    QString revision;   // short source revision of the build
    QString buildDate;  // yyyy-MM-dd
};

struct InterfaceAddress {
    QString interfaceName;
    QHostAddress address;
    int prefixLength = 0;
};

class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // IPv4 addresses of interfaces that are up, excluding loopback.
    virtual QList<InterfaceAddress> ipv4Addresses() const = 0;
};

class NetworkConnectivity {
public:
    virtual ~NetworkConnectivity() = default;
    virtual bool isOnline() const = 0;
};

class AppDirectories {
public:
    virtual ~AppDirectories() = default;
    virtual QString documentsDir() const = 0;
    virtual QString dataDir() const = 0;
    virtual QString cacheDir() const = 0;
};

struct CrashReporterOptions {
    QString reportUrl;
    QString environment = QStringLiteral("production");
    double tracesSampleRate = 0.0;
    QString release;
};

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    // Sets the reporter up, then calls runner; uncaught errors from then on are reported.
    virtual void init(CrashReporterOptions options, std::function<void()> runner) = 0;
    virtual void captureException(std::exception_ptr error, QString context = {}) = 0;
    virtual void captureMessage(QString message) = 0;
};

} // namespace halcyra
