/*
 * Checks the text forms of the error classes, the secret redaction applied to log text, and that a
 * detached coroutine's failure reaches the log with the caller's prefix. The first two are
 * table-driven: each *_data slot builds rows that Qt Test feeds through QFETCH to the slot of the
 * same name. The last test installs a logging filter and a message handler, runs the task,
 * restores both hooks, and only then compares what was captured.
 */
#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"

#include <QTest>

using namespace halcyra;

class ErrorsLoggingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The strings are built here while the table is filled, so the test slot only compares
        // them. toString prepends "Exception: ", while message() returns the bare text, as the
        // last row shows.
        QTest::addRow("plain error") << AppError(QStringLiteral("Login failed")).toString()
                                     << QStringLiteral("Exception: Login failed");
        QTest::addRow("status without body") << HttpStatusError(404).toString() << QStringLiteral("Exception: HTTP 404");
        QTest::addRow("status with body") << HttpStatusError(413, QStringLiteral("too big")).toString()
                                          << QStringLiteral("Exception: HTTP 413: too big");
        QTest::addRow("status message") << HttpStatusError(404).message() << QStringLiteral("HTTP 404");
    }
    void textForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void errorTextOfAnyException()
    {
        // A standard exception gives its what() text and StateError gives a "Bad state: " form. A
        // thrown value that is not an exception, here an int, falls back to "Unknown error".
        QCOMPARE(errorText(std::make_exception_ptr(std::runtime_error("boom"))), QStringLiteral("boom"));
        QCOMPARE(errorText(std::make_exception_ptr(StateError(QStringLiteral("x")))), QStringLiteral("Bad state: x"));
        QCOMPARE(errorText(std::make_exception_ptr(42)), QStringLiteral("Unknown error"));
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Each row keeps the parameter name and replaces only its value. The value ends at the
        // next '&', at the closing quote in JSON, or at the end of the text.
        QTest::addRow("session query") << QStringLiteral("GET http://h/a?x=1&session=abc.def&y=2")
                                       << QStringLiteral("GET http://h/a?x=1&session=<redacted>&y=2");
        QTest::addRow("first parameter") << QStringLiteral("http://h/p?session=s3cret")
                                         << QStringLiteral("http://h/p?session=<redacted>");
        QTest::addRow("bearer header") << QStringLiteral("Authorization: Bearer eyJ.abc-_x")
                                       << QStringLiteral("Authorization: Bearer <redacted>");
        QTest::addRow("form body") << QStringLiteral("grant_type=refresh_token&refresh_token=rt1&client_id=c")
                                   << QStringLiteral("grant_type=refresh_token&refresh_token=<redacted>&client_id=c");
        QTest::addRow("json reply") << QStringLiteral(R"({"access_token": "at1","expires_in":3600})")
                                    << QStringLiteral(R"({"access_token": "<redacted>","expires_in":3600})");
        QTest::addRow("oauth code in a callback") << QStringLiteral("GET /callback?code=c0de-1&state=xyz")
                                                  << QStringLiteral("GET /callback?code=<redacted>&state=xyz");
        QTest::addRow("code verifier first in a form") << QStringLiteral("code_verifier=v3r1f13r&grant_type=authorization_code")
                                                       << QStringLiteral("code_verifier=<redacted>&grant_type=authorization_code");
        QTest::addRow("id token in a query") << QStringLiteral("http://idp/logout?id_token=eyJhbGc.x.y&next=1")
                                             << QStringLiteral("http://idp/logout?id_token=<redacted>&next=1");
        // Names that only contain or begin like a secret name, such as sessions or codec, stay
        // untouched, so a match needs the whole parameter name.
        QTest::addRow("nothing secret") << QStringLiteral("sessions=3 codec=mp3") << QStringLiteral("sessions=3 codec=mp3");
    }
    void redaction()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(redactSecrets(input), expected);
    }

    void detachedFailureIsLoggedWithPrefix()
    {
        // The test environment turns debug output off; switch it on for this category only.
        static QLoggingCategory::CategoryFilter previousFilter = nullptr;
        // previousFilter is static because a category filter is a plain function pointer, so this
        // lambda cannot capture. It reaches the old filter through static storage and runs it
        // first, so only debug output for this one category changes.
        previousFilter = QLoggingCategory::installFilter([](QLoggingCategory *category) {
            previousFilter(category);
            if (qstrcmp(category->categoryName(), "halcyra.app") == 0)
                category->setEnabled(QtDebugMsg, true);
        });
        // This is static for the same reason: the message handler must be a capture-less function
        // pointer. Clearing it keeps repeated runs of the test from mixing.
        static QStringList logged;
        logged.clear();
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) {
            logged.append(msg);
        });
        auto failing = []() -> QCoro::Task<> {
            throw AppError(QStringLiteral("server said no"));
            co_return;
        };
        // The comparison follows directly, so the failure must be logged before startDetached
        // returns; the task throws before any suspension point.
        startDetached(failing(), QStringLiteral("Failed to upload recording: "));
        // Both hooks are restored before QCOMPARE, because a failed comparison returns from the
        // slot and would otherwise leave them installed.
        qInstallMessageHandler(previous);
        QLoggingCategory::installFilter(previousFilter);
        QCOMPARE(logged, QStringList{QStringLiteral("Failed to upload recording: Exception: server said no")});
    }
};

QTEST_GUILESS_MAIN(ErrorsLoggingTest)
#include "errors_logging_test.moc"
