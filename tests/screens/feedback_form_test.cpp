// The feedback form against a loopback stand-in for the service: what is sent, and that
// only 201 counts as sent.
#include "app/notice_controller.h"
#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "screens/feedback_screen.h"
#include "services/feedback_api.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

// init gives each test its own server, platform, registry and form, and cleanup tears them down,
// so routes and signed-in state never carry over between tests.
class FeedbackFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<FeedbackForm> form;

    // Reads the snack bar text from the notice controller in the same registry the form was given.
    QString snackBar() { return registry->read(noticeControllerProvider)->snackBarText(); }
    // Only the requests recorded for the feedback path, so each test can count exactly the POSTs
    // the form made.
    QList<RecordedRequest> posts() const { return server->requestsTo(QStringLiteral("/api/feedback")); }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        // The server must be listening before baseUrl() is passed to the settings override below.
        QVERIFY(server->listen());
        // By default the server answers 201 with an id, the one status that counts as sent; some
        // tests replace this route.
        server->route("POST", QStringLiteral("/api/feedback"), ScriptedReply::json(R"({"id":"f-1"})", 201));
        platform = std::make_unique<FakePlatform>();
        // The version and build number here end up in the request body as appVersion "1.4.2+57".
        platform->platform.setPackageInfo({.appName = QStringLiteral("Halcyra Radio"), .version = QStringLiteral("1.4.2"),
                                           .buildNumber = QStringLiteral("57")});
        registry = std::make_unique<Registry>(platform->platform);
        // Overriding app settings points serviceUrl at the local server, so the form posts there.
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        form = std::make_unique<FeedbackForm>();
        form->setRegistry(registry.get());
    }
    // Teardown runs in the reverse order of init: the form goes before the registry it was given,
    // and the registry before the platform it was built on.
    void cleanup()
    {
        form.reset();
        registry.reset();
        platform.reset();
        server.reset();
    }

    void whatIsSent_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QByteArray>("body");
        // Message and contact are trimmed before they are sent ("  Great app \n" becomes "Great
        // app"), and with nobody signed in there is no Authorization header.
        QTest::addRow("anonymous, with contact")
                << "  Great app \n" << " me@example.invalid " << false
                << QByteArray(R"({"message":"Great app","contact":"me@example.invalid","appVersion":"1.4.2+57",)"
                              R"("platform":"Linux","deviceInfo":"TargetPlatform.linux"})");
        // A contact of only spaces trims to empty and its key is left out of the JSON; the newline
        // and quotes in the message are escaped; signing in adds a bearer header.
        QTest::addRow("a contact of spaces is left out")
                << "Line one\nline \"two\"" << "   " << true
                << QByteArray("{\"message\":\"Line one\\nline \\\"two\\\"\",\"appVersion\":\"1.4.2+57\","
                              "\"platform\":\"Linux\",\"deviceInfo\":\"TargetPlatform.linux\"}");
    }
    void whatIsSent()
    {
        QFETCH(QString, message);
        QFETCH(QString, contact);
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, body);
        // Putting an access token in the store is what makes the request carry "Bearer token-1".
        if (signedIn)
            registry->read(storeProvider)->setOidcTokens(QStringLiteral("token-1"), std::nullopt, std::nullopt);
        QSignalSpy closed(form.get(), &FeedbackForm::closeRequested);
        form->setMessage(message);
        form->setContact(contact);
        awaitTask(form->sendNow());
        QCOMPARE(posts().size(), 1);
        QCOMPARE(posts().first().body, body);
        QCOMPARE(posts().first().header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(posts().first().header("Authorization"), signedIn ? QByteArray("Bearer token-1") : QByteArray());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(snackBar(), QStringLiteral("Thanks for your feedback!"));
    }

    // Every status other than 201 fails, including 200 and 202, which are also success codes in
    // HTTP.
    void onlyCreatedCountsAsSent_data()
    {
        QTest::addColumn<int>("status");
        QTest::addRow("200 is not enough") << 200;
        QTest::addRow("202") << 202;
        QTest::addRow("422") << 422;
        QTest::addRow("500") << 500;
    }
    void onlyCreatedCountsAsSent()
    {
        QFETCH(int, status);
        // Routing the feedback path again replaces the 201 from init for this test only.
        server->route("POST", QStringLiteral("/api/feedback"), ScriptedReply::json("{}", status));
        QSignalSpy closed(form.get(), &FeedbackForm::closeRequested);
        form->setMessage(QStringLiteral("Hello"));
        form->setContact(QStringLiteral("me@example.invalid"));
        awaitTask(form->sendNow());
        QCOMPARE(posts().size(), 1);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(snackBar(), QStringLiteral("Could not send feedback. Please try again."));
        QVERIFY(!form->sending());
        QCOMPARE(form->message(), QStringLiteral("Hello")); // kept for another try
        QCOMPARE(form->contact(), QStringLiteral("me@example.invalid"));
    }

    // Calls FeedbackApi directly with a 200 reply to check that the error text gives the status it
    // received.
    void theFailureMessageNamesTheStatus()
    {
        server->route("POST", QStringLiteral("/api/feedback"), ScriptedReply::json("{}", 200));
        const FeedbackApi api(server->baseUrl());
        auto probe = startTask(api.submit(QStringLiteral("1+1"), {}, QStringLiteral("d"), QStringLiteral("m"), QStringLiteral("p")));
        QVERIFY(waitFor(probe));
        QVERIFY(probe->failed());
        QCOMPARE(errorText(probe->error), QStringLiteral("Exception: Feedback submission failed (HTTP 200)"));
    }

    void aBlankMessageIsNotSent()
    {
        // A message of only whitespace is blank: no request reaches the server, and the user is
        // asked for a message instead.
        form->setMessage(QStringLiteral(" \n\t "));
        awaitTask(form->sendNow());
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(snackBar(), QStringLiteral("Please enter a message."));
        QVERIFY(!form->sending());
    }

    void theMessageHoldsAtMost5000Characters()
    {
        // setMessage cuts the text to 5000 characters, and the counter shows the current length
        // against that limit.
        form->setMessage(QString(5001, u'x'));
        QCOMPARE(form->message().size(), 5000);
        QCOMPARE(form->counterText(), QStringLiteral("5000/5000"));
    }

    void theButtonFollowsSending()
    {
        // The ResponseStream keeps the reply open, so the form stays in its sending state until
        // the test writes the body and closes the stream.
        auto hold = std::make_shared<ResponseStream>();
        server->route("POST", QStringLiteral("/api/feedback"), ScriptedReply{.status = 201, .stream = hold});
        QCOMPARE(form->sendLabel(), QStringLiteral("Send feedback"));
        form->setMessage(QStringLiteral("Hello"));
        auto probe = startTask(form->sendNow());
        // Waiting until the POST has arrived guarantees the send has started and is still waiting
        // for its reply.
        QTRY_VERIFY(!posts().isEmpty());
        QVERIFY(form->sending());
        QCOMPARE(form->sendLabel(), QStringLiteral("Sending\u2026"));
        hold->write(R"({"id":"f-1"})");
        hold->close();
        QVERIFY(waitFor(probe));
        QCOMPARE(snackBar(), QStringLiteral("Thanks for your feedback!"));
    }
};

QTEST_GUILESS_MAIN(FeedbackFormTest)
#include "feedback_form_test.moc"
