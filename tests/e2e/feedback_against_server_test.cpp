// The feedback form against the real service: what a listener sends, signed in or not, is in
// the service's store afterwards, with the values this build sends; the form closes only on
// the service's 201.
#include "app/notice_controller.h"
#include "screens/feedback_screen.h"

#include "await_task.h"
#include "fake_platform.h"
#include "signed_in_service.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// One row of the service's feedback table, with columns in the order of the SELECT below.
struct StoredFeedback {
    QString userId;
    QString message;
    QString contact;
    QString appVersion;
    QString platform;
    QString deviceInfo;
};

// The rows of the service's feedback table, oldest first (read beside the running service).
QList<StoredFeedback> storedFeedback(const QString &dataDir)
{
    QList<StoredFeedback> rows;
    {
        // A named connection, so it does not take over Qt's default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("feedback-reader"));
        db.setDatabaseName(dataDir + QStringLiteral("/halcyra.sqlite"));
        // Opened read-only, so reading beside the running service never writes to its store.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // If the file cannot be opened, an empty list is returned.
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT user_id, message, contact, app_version, platform, device_info FROM feedback "
                                      "ORDER BY created_at, rowid"));
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                             query.value(3).toString(), query.value(4).toString(), query.value(5).toString()});
        }
    }
    // Called after the block ends, so no QSqlDatabase copy is still holding the connection when it
    // is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("feedback-reader"));
    return rows;
}
} // namespace

class FeedbackAgainstServerTest : public QObject {
    Q_OBJECT

    SignedInService service;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(service.start(), qPrintable(service.error())); }

    void sentFeedbackIsStored_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("contact");
        // The surrounding spaces check that the stored message and contact are trimmed. A
        // whitespace-only contact is expected to be stored empty.
        QTest::addRow("anonymous, no contact") << false << QStringLiteral("  The relay stutters at night.  ") << QStringLiteral("   ");
        QTest::addRow("signed in, with contact") << true << QStringLiteral("Love the rewind.\nMore stations please")
                                                 << QStringLiteral(" me@example.org ");
    }
    void sentFeedbackIsStored()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        QFETCH(QString, contact);
        FakePlatform fake;
        fake.platform.setPackageInfo({.appName = QStringLiteral("Halcyra Radio"), .version = QStringLiteral("1.4.2"),
                                      .buildNumber = QStringLiteral("57")});
        Registry registry(fake.platform);
        service.useIn(registry);
        if (signedIn)
            QVERIFY2(service.signIn(registry), qPrintable(service.error()));
        // The service runs for the whole class, so rows from earlier data rows are counted first
        // and only the new row is checked.
        const qsizetype before = storedFeedback(service.server().dataDir()).size();

        FeedbackForm form;
        form.setRegistry(&registry);
        QSignalSpy closed(&form, &FeedbackForm::closeRequested);
        form.setMessage(message);
        form.setContact(contact);
        awaitTask(form.sendNow());
        QCOMPARE(closed.size(), 1); // the service answered 201
        QCOMPARE(registry.read(noticeControllerProvider)->snackBarText(), QStringLiteral("Thanks for your feedback!"));

        const QList<StoredFeedback> rows = storedFeedback(service.server().dataDir());
        QCOMPARE(rows.size(), before + 1);
        const StoredFeedback &stored = rows.last();
        QCOMPARE(stored.message, message.trimmed());
        QCOMPARE(stored.contact, contact.trimmed());
        // Combined from the version and build number set above: "1.4.2" plus "57" gives
        // "1.4.2+57".
        QCOMPARE(stored.appVersion, QStringLiteral("1.4.2+57"));
        QCOMPARE(stored.platform, QStringLiteral("Linux"));
        QCOMPARE(stored.deviceInfo, QStringLiteral("TargetPlatform.linux"));
        // A user id is stored only for the signed-in row.
        QCOMPARE(stored.userId.isEmpty(), !signedIn);
        // Waits for outstanding requests of the fake HTTP client before the registry and platform
        // go out of scope.
        QVERIFY(fake.http->waitUntilIdle());
    }
};

QTEST_GUILESS_MAIN(FeedbackAgainstServerTest)
#include "feedback_against_server_test.moc"
