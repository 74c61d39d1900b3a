#pragma once

#include "ports.h"

#include <QDir>
#include <QString>

namespace halcyra {

class HttpClient;

// Writes every captured error as a JSON report under the reports folder and, when a report
// address is set, posts it there. Fatal signals and uncaught exceptions write a report with
// the stack before the process dies; those are posted at the next start. Reports pass through
// redactSecrets, so no token reaches them.
class FileCrashReporter final : public CrashReporter {
public:
    FileCrashReporter(QString reportsDir, HttpClient *http);
    ~FileCrashReporter() override;

    void init(CrashReporterOptions options, std::function<void()> runner) override;
    void captureException(std::exception_ptr error, QString context = {}) override;
    void captureMessage(QString message) override;

    const QString &reportsDir() const { return m_reportsDir; }

private:
    void writeReport(const QString &kind, const QString &message, const QString &stack, bool post = true);
    void postPendingReports();
    void installFatalHandlers();

    QString m_reportsDir;
    HttpClient *m_http;
    CrashReporterOptions m_options;
};

} // namespace halcyra
