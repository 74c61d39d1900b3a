/*
 * Checks FileCrashReporter, which writes each captured exception or message as a report-*.json
 * file in its directory and, when given an HTTP client and a report URL, posts that file and
 * deletes it once the post succeeds. A failed post leaves the file in place, and the next
 * reporter's init sends it. A fatal signal leaves a fatal-*.txt file, which the next init turns
 * into a report of kind "fatal". The binary has its own main, so it can start itself as a child
 * process that crashes.
 */
#include "core/errors.h"
#include "platform/crash_reporter.h"
#include "platform/network_http_client.h"

#include "test_http_server.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// Returns the object of the single report file, or an empty object when there are none or more
// than one, so a test checking isEmpty also catches duplicate reports.
QJsonObject onlyReport(const QString &dir)
{
    const QStringList reports = QDir(dir).entryList({QStringLiteral("report-*.json")}, QDir::Files);
    if (reports.size() != 1)
        return {};
    QFile file(QDir(dir).filePath(reports.first()));
    // An open failure yields no bytes and therefore an empty object.
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}
} // namespace

class CrashReporterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initRunsTheRunnerAfterSetUp()
    {
        QTemporaryDir dir;
        FileCrashReporter reporter(dir.path(), nullptr);
        bool ran = false;
        // init calls the runner itself after setting up, so `ran` is already true when init
        // returns; an empty reportUrl is accepted.
        reporter.init({.reportUrl = {}, .environment = QStringLiteral("production"), .tracesSampleRate = 0.0,
                       .release = QStringLiteral("1.0")},
                      [&] { ran = true; });
        QVERIFY(ran);
        // The reporter's directory exists once init has run.
        QVERIFY(QDir(dir.path()).exists());
    }

    void reportsAreWrittenWithoutSecrets()
    {
        QTemporaryDir dir;
        FileCrashReporter reporter(dir.path(), nullptr);
        // Only the release is given here, yet the report below carries environment "production".
        reporter.init({.release = QStringLiteral("2.3")}, [] {});
        // The prefix is placed before the exception text. The session value in the URL query and
        // the bearer token must not reach the stored message.
        reporter.captureException(std::make_exception_ptr(AppError(QStringLiteral(
                                      "GET http://h/api/x?session=tok123 failed with Bearer abc.def"))),
                                  QStringLiteral("Playback failed: "));
        const QJsonObject report = onlyReport(dir.path());
        const QString message = report.value(QStringLiteral("message")).toString();
        QVERIFY2(message.startsWith(QStringLiteral("Playback failed: Exception: GET")), qPrintable(message));
        QVERIFY(!message.contains(QStringLiteral("tok123")));
        QVERIFY(!message.contains(QStringLiteral("abc.def")));
        QCOMPARE(report.value(QStringLiteral("environment")).toString(), QStringLiteral("production"));
        QCOMPARE(report.value(QStringLiteral("release")).toString(), QStringLiteral("2.3"));
        QVERIFY(!report.value(QStringLiteral("stack")).toString().isEmpty());
    }

    // 202 counts as a successful post; once that reply arrives, the local file is deleted.
    void reportsArePostedAndThenRemoved()
    {
        QTemporaryDir dir;
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("POST", QStringLiteral("/reports"), ScriptedReply::json("{}", 202));
        NetworkHttpClient http;
        FileCrashReporter reporter(dir.path(), &http);
        reporter.init({.reportUrl = server.url(QStringLiteral("/reports")).toString()}, [] {});
        reporter.captureMessage(QStringLiteral("QML error: x is undefined"));
        // The post is asynchronous, so QTRY_COMPARE runs the event loop until the request arrives
        // or its timeout passes.
        QTRY_COMPARE(server.requests().size(), 1);
        const QJsonObject posted = QJsonDocument::fromJson(server.requests().first().body).object();
        QCOMPARE(posted.value(QStringLiteral("message")).toString(), QStringLiteral("QML error: x is undefined"));
        // The file is deleted only after the reply is handled, so this waits again instead of
        // checking at once.
        QTRY_VERIFY(QDir(dir.path()).entryList({QStringLiteral("report-*.json")}, QDir::Files).isEmpty());
    }

    void aFailedPostKeepsTheReportForLater()
    {
        QTemporaryDir dir;
        TestHttpServer server;
        QVERIFY(server.listen());
        // A 503 reply counts as a failed post.
        server.route("POST", QStringLiteral("/reports"), ScriptedReply::text("down", 503));
        NetworkHttpClient http;
        {
            // The reporter lives in an inner scope so that it is destroyed before the second
            // reporter starts on the same directory.
            FileCrashReporter reporter(dir.path(), &http);
            reporter.init({.reportUrl = server.url(QStringLiteral("/reports")).toString()}, [] {});
            reporter.captureMessage(QStringLiteral("first"));
            QTRY_COMPARE(server.requests().size(), 1);
        }
        // After the failed post and the reporter's destruction, exactly one report file remains.
        QVERIFY(!onlyReport(dir.path()).isEmpty());
        // The next start sends what is still waiting.
        server.route("POST", QStringLiteral("/reports"), ScriptedReply::json("{}", 200));
        FileCrashReporter next(dir.path(), &http);
        next.init({.reportUrl = server.url(QStringLiteral("/reports")).toString()}, [] {});
        // The count reaches 2 because requests() still holds the failed first post.
        QTRY_COMPARE(server.requests().size(), 2);
        QTRY_VERIFY(QDir(dir.path()).entryList({QStringLiteral("report-*.json")}, QDir::Files).isEmpty());
    }

    void aFatalSignalLeavesAReportForTheNextStart()
    {
        QTemporaryDir dir;
        QProcess child;
        // The child is this same binary given --crash-into, which main routes to the crashing
        // path; the wait is capped at 30000 ms.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash-into"), dir.path()});
        QVERIFY(child.waitForFinished(30000));
        // SIGABRT is not caught for good, so the child ends as a crash, not with exit code 0.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // The child's signal handling left exactly one fatal-*.txt file.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("fatal-*.txt")}, QDir::Files).size(), 1);

        // With no HTTP client, the report made from the fatal file stays on disk, where onlyReport
        // can read it.
        FileCrashReporter reporter(dir.path(), nullptr);
        reporter.init({}, [] {});
        const QJsonObject report = onlyReport(dir.path());
        QCOMPARE(report.value(QStringLiteral("kind")).toString(), QStringLiteral("fatal"));
        // The message carries the platform's SIGABRT number.
        QCOMPARE(report.value(QStringLiteral("message")).toString(), QStringLiteral("fatal signal %1").arg(SIGABRT));
        // The fatal text file is removed once it has been turned into a report.
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("fatal-*.txt")}, QDir::Files).isEmpty());
    }
};

// A custom main replaces QTEST_MAIN so the arguments can be checked before QTest reads them.
int main(int argc, char *argv[])
{
    // The child of the fatal-signal test: set the reporter up, then die.
    if (argc == 3 && qstrcmp(argv[1], "--crash-into") == 0) {
        QCoreApplication app(argc, argv);
        FileCrashReporter reporter(QString::fromLocal8Bit(argv[2]), nullptr);
        // The runner raises SIGABRT only after init has set the reporter up, so the signal reaches
        // its handling and the return below is not reached.
        reporter.init({}, [] { std::raise(SIGABRT); });
        return 0;
    }
    // The normal path runs the test class.
    QCoreApplication app(argc, argv);
    CrashReporterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "crash_reporter_test.moc"
