// A signed-in listener's podcasts against the real service: find a demo show, subscribe,
// read its episodes, keep a position, see it as progress, import OPML files good and bad,
// and unsubscribe.
#include "core/errors.h"
#include "core/scheduler.h"
#include "marlowen/providers/providers.h"
#include "providers/paged_list_families.h"
#include "providers/podcast_providers.h"

#include "await_task.h"
#include "fake_platform.h"
#include "signed_in_service.h"
#include "test_data.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

// One service runs for the whole case with a short OPML import budget; each test signs in afresh
// and starts with no subscriptions.
class PodcastsAgainstServerTest : public QObject {
    Q_OBJECT

    static constexpr int importBudgetSeconds = 20;

    SignedInService service;
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<Registry> registry;

    SubscriptionsNotifier &subscriptions() { return *registry->read(subscriptionsProvider); }
    // Empty optional when the store holds no access token.
    std::optional<QString> token() { return registry->read(storeProvider)->state().accessToken; }

    QString opml(const QString &name) const
    {
        // Replaces every {base} in the test data file with the service's base URL, so its feeds
        // point at this service.
        return QString::fromUtf8(testData(QStringLiteral("podcasts/") + name)).replace(QStringLiteral("{base}"), service.baseUrl());
    }

    // The small export with enough outlines after it (feeds the service does not have) to make `total`.
    QString longOpml(int total) const
    {
        QString document = opml(QStringLiteral("subscriptions.opml"));
        // Counts outlines by their xmlUrl= occurrences.
        const int given = int(document.count(QStringLiteral("xmlUrl=")));
        QString more;
        // If the export has 3 outlines, i runs from 3 to 4999 and adds 4997, each a gone-N feed on
        // the service.
        for (int i = given; i < total; ++i)
            more += QStringLiteral("      <outline type=\"rss\" text=\"Show %1\" xmlUrl=\"%2/demo/podcasts/gone-%1/feed.xml\"/>\n")
                        .arg(i)
                        .arg(service.baseUrl());
        // The new outlines go in before the closing text; if that exact text is absent, nothing is
        // added.
        return document.replace(QStringLiteral("    </outline>\n  </body>"), more + QStringLiteral("    </outline>\n  </body>"));
    }

    Podcast demoShow(const QString &title)
    {
        // Searches the first 50 shows matching the title, keeping only an exact match; a default
        // Podcast with an empty showId means none was found.
        const QList<Podcast> found = awaitTask(registry->read(podcastApiProvider)->shows(50, 0, title));
        for (const Podcast &show : found) {
            if (show.title == title)
                return show;
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A short import budget, so that the long import answers in seconds rather than minutes.
        QVERIFY2(service.start({QStringLiteral("--opml-import-seconds"), QString::number(importBudgetSeconds)}),
                 qPrintable(service.error()));
    }

    void init()
    {
        fake = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(fake->platform);
        service.useIn(*registry);
        QVERIFY2(service.signIn(*registry), qPrintable(service.error()));
        // Every test starts from no subscriptions.
        const auto loaded = awaitTask(subscriptions().load());
        QVERIFY(loaded);
        for (const Podcast &show : *loaded)
            awaitTask(subscriptions().unsubscribe(show.showId));
        QCOMPARE(subscriptions().state().value().size(), 0);
    }
    void cleanup()
    {
        registry.reset();
        fake.reset();
    }

    void subscribeListenAndLeave()
    {
        const Podcast show = demoShow(QStringLiteral("Halcyra Field Notes"));
        QVERIFY(!show.showId.isEmpty());
        // The demo show has 3 episodes, which the episode list below must match.
        QCOMPARE(show.episodeCount, 3);

        awaitTask(subscriptions().subscribe(show.showId));
        QVERIFY(subscriptions().isSubscribed(show.showId));
        QCOMPARE(subscriptions().state().value().first().title, show.title);

        // Watches the "podcastEpisodes" paged list for this show and waits until its loading ends.
        auto episodes = watchPagedList(*registry, QStringLiteral("podcastEpisodes"), show.showId);
        QTRY_VERIFY(!episodes->current()->summary().loading);
        QCOMPARE(episodes->current()->summary().itemCount, 3);
        QVERIFY(!episodes->current()->summary().hasError);
        const PodcastEpisode episode = episodes->current()->itemAt(0).value<PodcastEpisode>();
        QCOMPARE(episode.showId, show.showId);
        QVERIFY(episode.audioUrl.startsWith(service.baseUrl()));
        QVERIFY(episode.durationSeconds);
        QCOMPARE(episode.durationLabel(), QStringLiteral("0m"));

        const std::shared_ptr<PodcastApi> api = registry->read(podcastApiProvider);
        // The second put uses now plus one second, so it is the later update and wins.
        const QDateTime now = Scheduler::current().now().toUTC();
        awaitTask(api->putPosition(episode.episodeId, token(),
                                   {.positionSeconds = 12, .durationSeconds = *episode.durationSeconds,
                                    .clientUpdatedAt = now}));
        const QJsonObject position = awaitTask(api->getPosition(episode.episodeId, token()));
        // The stored position is 12 s and the episode is not completed.
        QCOMPARE(position.value(u"position_seconds").toInt(), 12);
        QCOMPARE(position.value(u"completed"), QJsonValue(false));

        {
            // Each block makes a new watch, so the second one fetches progress after the
            // completion put; fraction is position over duration, 12 / duration.
            Watch<EpisodeProgressNotifier> progress(*registry, episodeProgressProvider, show.showId);
            QTRY_VERIFY(!progress->state().isLoading());
            const EpisodeProgress mine = progress->state().value().value(episode.episodeId);
            QCOMPARE(mine.positionSeconds, 12);
            QCOMPARE(mine.fraction(), 12.0 / *episode.durationSeconds);
            QVERIFY(!mine.completed);
        }
        // Finished on another device a moment later.
        awaitTask(api->putPosition(episode.episodeId, token(),
                                   {.positionSeconds = *episode.durationSeconds, .completed = true,
                                    .clientUpdatedAt = now.addSecs(1)}));
        {
            Watch<EpisodeProgressNotifier> progress(*registry, episodeProgressProvider, show.showId);
            QTRY_VERIFY(!progress->state().isLoading());
            QVERIFY(progress->state().value().value(episode.episodeId).completed);
        }

        // Unsubscribing the only show leaves the list empty.
        awaitTask(subscriptions().unsubscribe(show.showId));
        QVERIFY(!subscriptions().isSubscribed(show.showId));
        QVERIFY(subscriptions().state().value().isEmpty());
    }

    void opmlImports_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("failed");
        // The "few" export gives 2 demo shows added and 1 outline failed.
        QTest::addRow("a few outlines, one gone") << QStringLiteral("few") << 2 << 1;
        // The service stops beginning feeds when its budget runs out, well inside the app's
        // 180 s, and counts the rest as failed.
        QTest::addRow("5,000 outlines") << QStringLiteral("long") << 2 << 4998;
    }
    void opmlImports()
    {
        QFETCH(QString, document);
        QFETCH(int, added);
        QFETCH(int, failed);
        // "few" is the plain export; "long" is the same export grown to 5,000 outlines.
        const QString text = document == u"few" ? opml(QStringLiteral("subscriptions.opml")) : longOpml(5000);
        // Up to three minutes; toInt(-1) makes a missing key fail the comparison instead of
        // reading as 0.
        const QJsonObject answer = awaitTask(subscriptions().importOpml(text), std::chrono::minutes(3));
        QCOMPARE(answer.value(u"added").toInt(-1), added);
        QCOMPARE(answer.value(u"failed").toInt(-1), failed);
        QVERIFY(subscriptions().state().hasValue());
        // After the import, the list holds exactly the added shows, both demo shows among them.
        QCOMPARE(subscriptions().state().value().size(), added);
        QVERIFY(subscriptions().isSubscribed(demoShow(QStringLiteral("Halcyra Field Notes")).showId));
        QVERIFY(subscriptions().isSubscribed(demoShow(QStringLiteral("Tiny Stories Before Bed")).showId));
    }

    void aFileThatIsNotOpmlIsRefusedAndChangesNothing()
    {
        const Podcast show = demoShow(QStringLiteral("Demo Land Weekly"));
        // The one existing subscription must survive the refused import.
        awaitTask(subscriptions().subscribe(show.showId));
        // The import must throw HttpStatusError; QFAIL runs only if it does not throw, and any
        // other exception type escapes the test.
        try {
            awaitTask(subscriptions().importOpml(opml(QStringLiteral("not_opml.opml"))));
            QFAIL("the import did not fail");
        } catch (const HttpStatusError &error) {
            // The service refuses the file with 422.
            QCOMPARE(error.statusCode(), 422);
        }
        QVERIFY(subscriptions().state().hasValue());
        QCOMPARE(subscriptions().state().value().size(), 1);
        QVERIFY(subscriptions().isSubscribed(show.showId));
    }
};

// No window is created, so a GUI-less test main is enough.
QTEST_GUILESS_MAIN(PodcastsAgainstServerTest)
#include "podcasts_against_server_test.moc"
