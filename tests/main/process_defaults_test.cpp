/*
 * Checks the process-wide defaults that Bootstrap::applyProcessDefaults installs on a fake
 * platform. The default locale becomes en_US whatever was set before. A failure in a task started
 * with startDetached reaches the fake crash reporter, prefixed by its context. A third case drives
 * FileCrashReporter directly and reads back the JSON report it writes. cleanup clears the
 * detached-failure reporter after every test so that one test's reporter does not stay set for the
 * next.
 */
#include "core/errors.h"
#include "core/start_detached.h"
#include "main/bootstrap.h"
#include "platform/crash_reporter.h"

#include "fake_platform.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace halcyra;

namespace {
// The co_return makes this a coroutine, so the thrown HttpStatusError becomes the failure of the
// task that startDetached must handle.
QCoro::Task<> failingUpload()
{
    throw HttpStatusError(500);
    co_return;
}
} // namespace

class ProcessDefaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { setDetachedFailureReporter(nullptr); }

    void localeIsUnitedStatesEnglishForTheWholeProcess()
    {
        // A German default is set first, so the check proves applyProcessDefaults replaces a
        // non-English default.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        test::FakePlatform fake;
        Bootstrap::applyProcessDefaults(fake.platform);
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        // en_US groups thousands with a comma and uses a dot for decimals: 1234.5 with one decimal
        // gives "1,234.5", where German would give "1.234,5".
        QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
    }

    void detachedFailuresReachTheCrashReporterWithTheirContext()
    {
        test::FakePlatform fake;
        Bootstrap::applyProcessDefaults(fake.platform);
        startDetached(failingUpload(), QStringLiteral("Failed to upload recording: "));
        // The reported text is the context string followed directly by the error's own text,
        // "Exception: HTTP 500".
        QCOMPARE(fake.crashReporter->exceptions, QStringList{QStringLiteral("Failed to upload recording: Exception: HTTP 500")});
    }

    void reportsCarryTheStackWhereTheErrorWasRaised()
    {
        test::FakePlatform fake;
        QTemporaryDir dir;
        // Reports are written into the temporary directory, which is removed when dir goes out of
        // scope.
        FileCrashReporter reporter(dir.path(), nullptr);
        reporter.captureException(std::make_exception_ptr(StateError(QStringLiteral("x"))), QStringLiteral("Uncaught: "));
        const QStringList reports = QDir(dir.path()).entryList({QStringLiteral("report-*.json")});
        // One capture must produce exactly one report file.
        QCOMPARE(reports.size(), 1);
        QFile file(QDir(dir.path()).filePath(reports.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(report.value(u"message").toString(), QStringLiteral("Uncaught: Bad state: x"));
        // The stack of the raise, in this test, not the reporter's own (its symbols are exported).
        const QString stack = report.value(u"stack").toString();
        QVERIFY(!stack.isEmpty());
        QVERIFY2(!stack.contains(u"FileCrashReporter"), qPrintable(stack));
        // The application name defaults to the executable's name, so it appears in stack frames
        // from this test binary.
        QVERIFY2(stack.contains(QCoreApplication::applicationName()), qPrintable(stack));
    }
};

QTEST_GUILESS_MAIN(ProcessDefaultsTest)
#include "process_defaults_test.moc"
