/*
 * Stores crash reports as JSON files in one folder and posts them to the configured address
 * through HttpClient. init() stores the options, installs a terminate hook and fatal-signal
 * handlers, turns fatal text files from earlier runs into reports, posts the pending ones, then
 * runs the runner. A report file is deleted only after a 2xx reply, so a failed post is tried
 * again at the next start.
 */
#include "crash_reporter.h"

#include "http_client.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/scheduler.h"
#include "core/start_detached.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace halcyra {

namespace {

// Fatal-signal state: written only before handlers are installed, read in the handler.
char g_fatalReportPath[4096] = {};

// Loops because write() may take only part of the text; on an error or a zero-byte write it gives
// up.
void writeAll(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

// open, write, close and backtrace_symbols_fd are async-signal-safe. backtrace() is not
// formally: its first call loads libgcc, which allocates. installFatalHandlers() calls it once
// beforehand, so here it only walks the stack.
extern "C" void onFatalSignal(int signal)
{
    // The path was prepared in advance, so nothing is allocated here; the process id keeps runs
    // apart.
    const int fd = ::open(g_fatalReportPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        writeAll(fd, "fatal signal ");
        // Digits fill from the right: signal 11 sets index 6, then index 5, leaving i at 4, so the
        // text starts at number + 5; index 7 stays zero as the terminator.
        char number[8] = {};
        int n = signal, i = 6;
        do {
            number[i--] = char('0' + n % 10);
            n /= 10;
        } while (n > 0 && i >= 0);
        writeAll(fd, number + i + 1);
        writeAll(fd, "\n");
        void *frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // Restores the default action and raises the signal again, so the process still dies by it.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

FileCrashReporter *g_reporter = nullptr;

// std::abort() raises SIGABRT, so the fatal-signal handler also writes its text file.
void onTerminate()
{
    if (g_reporter)
        g_reporter->captureException(std::current_exception(), QStringLiteral("Uncaught: "));
    std::abort();
}

// A non-2xx reply throws and keeps the file for the next start; only success deletes it.
QCoro::Task<> postReport(HttpClient *http, QUrl url, QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray body = file.readAll();
    file.close();
    HttpRequest request{.method = "POST", .url = url, .headers = {{"Content-Type", "application/json"}}, .body = body,
                        .timeout = std::chrono::seconds(20)};
    const HttpResponse response = co_await http->send(request);
    if (!response.isSuccess())
        throw HttpStatusError(response.statusCode);
    QFile::remove(path);
}

} // namespace


FileCrashReporter::FileCrashReporter(QString reportsDir, HttpClient *http)
    : m_reportsDir(std::move(reportsDir))
    , m_http(http)
{
}

FileCrashReporter::~FileCrashReporter()
{
    if (g_reporter == this)
        g_reporter = nullptr;
}

// Options come first because writeReport() reads them; the runner comes last so the application
// runs with the handlers in place.
void FileCrashReporter::init(CrashReporterOptions options, std::function<void()> runner)
{
    m_options = std::move(options);
    QDir().mkpath(m_reportsDir);
    installFatalHandlers();
    postPendingReports();
    runner();
}

void FileCrashReporter::installFatalHandlers()
{
    g_reporter = this;
    // Converted here because the handler cannot allocate; qstrncpy truncates an overlong path and
    // keeps it terminated.
    const QByteArray path = QDir(m_reportsDir).filePath(QStringLiteral("fatal-%1.txt").arg(::getpid())).toLocal8Bit();
    qstrncpy(g_fatalReportPath, path.constData(), sizeof g_fatalReportPath);
    std::set_terminate(onTerminate);
    void *warmUp[1];
    ::backtrace(warmUp, 1);
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, onFatalSignal);
}

void FileCrashReporter::captureException(std::exception_ptr error, QString context)
{
    writeReport(QStringLiteral("exception"), context + errorText(error), stackOf(error));
}

void FileCrashReporter::captureMessage(QString message)
{
    writeReport(QStringLiteral("message"), message, {});
}

void FileCrashReporter::writeReport(const QString &kind, const QString &message, const QString &stack, bool post)
{
    QDir().mkpath(m_reportsDir);
    const QJsonObject report{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("message"), redactSecrets(message)},
        {QStringLiteral("stack"), stack},
        {QStringLiteral("environment"), m_options.environment},
        {QStringLiteral("release"), m_options.release},
        {QStringLiteral("timestamp"), Scheduler::current().now().toString(Qt::ISODateWithMs)},
    };
    const QString path = QDir(m_reportsDir).filePath(
        QStringLiteral("report-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json"));
    // QSaveFile commits by rename, so a failed write leaves no report under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(report).toJson(QJsonDocument::Compact));
    if (!file.commit())
        return;
    // Without post, an address or a client, the file waits for postPendingReports() at a later
    // start.
    if (post && !m_options.reportUrl.isEmpty() && m_http)
        startDetached(postReport(m_http, QUrl(m_options.reportUrl), path), QStringLiteral("Failed to send crash report: "));
}

void FileCrashReporter::postPendingReports()
{
    QDir dir(m_reportsDir);
    // A fatal report left by an earlier run becomes an ordinary report now that it is safe to.
    for (const QString &name : dir.entryList({QStringLiteral("fatal-*.txt")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromLocal8Bit(file.readAll());
            file.close();
            QFile::remove(file.fileName());
            // The first line becomes the message and the rest the stack; post is false because the
            // loop below posts every report-*.json, this one included.
            writeReport(QStringLiteral("fatal"), text.section(u'\n', 0, 0), text.section(u'\n', 1), false);
        }
    }
    if (m_options.reportUrl.isEmpty() || !m_http)
        return;
    for (const QString &name : dir.entryList({QStringLiteral("report-*.json")}, QDir::Files))
        startDetached(postReport(m_http, QUrl(m_options.reportUrl), dir.filePath(name)),
                      QStringLiteral("Failed to send crash report: "));
}

} // namespace halcyra
