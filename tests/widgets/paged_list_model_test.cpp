/*
 * Drives PagedListModel against a FakePages loader under virtual time, so a page arrives only when
 * the scheduler is advanced by the fake's latency. A QAbstractItemModelTester watches every change
 * for breaks of the item-model rules. The cases cover appending pages and the footer that follows
 * them, failure on the first or a later page, the empty text, and reload. One last case builds the
 * model the way QML does and lets family and key choose a registry list fetched from a loopback
 * server.
 */
#include "core/virtual_scheduler.h"
#include "providers/app_settings_provider.h"
#include "providers/fake_pages.h"
#include "providers/paged_list.h"
#include "providers/radio_providers.h"
#include "widgets/paged_list_model.h"

#include "fake_platform.h"
#include "test_http_server.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

class PagedListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Everything is made fresh for each test, and the tester is attached before any list is set so
    // it sees every signal.
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        pages = std::make_shared<FakePages>();
        model = std::make_unique<PagedListModel>();
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setEmptyText(QStringLiteral("No stations"));
    }
    // The tester goes before the model it watches, and virtual time ends last.
    void cleanup()
    {
        tester.reset();
        model.reset();
        time.reset();
    }

    void pagesAppendRowsAndFooterFollows()
    {
        pages->total = 137;
        // Page size 100 against 137 items: one full page, then a second of 37.
        model->setList(std::make_shared<PagedListController<int>>(pageLoader(pages), 100));
        QVERIFY(model->progressOnly());
        QCOMPARE(model->rowCount(), 0);
        // Advancing by the fake's latency delivers the first page.
        time->scheduler.advance(pages->latency);
        QCOMPARE(model->rowCount(), 100);
        QCOMPARE(model->footer(), int(PagedListModel::Progress));
        // The fake's items equal their row index.
        QCOMPARE(model->data(model->index(99), PagedListModel::ItemRole).toInt(), 99);

        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        // 300 of 1000 is 700 from the end, beyond 400, so no call is made; 700 is 300 from the end
        // and starts a load.
        model->scrolled(300, 1000); // far from the end
        QCOMPARE(pages->calls.size(), 1);
        model->scrolled(700, 1000);
        QVERIFY(model->loadingMore());
        model->scrolled(900, 1000); // while loading: ignored
        time->scheduler.advance(pages->latency);
        // Each call is recorded as (page size, offset), so the second page was asked for at offset
        // 100.
        QCOMPARE(pages->calls, (QList<QPair<int, int>>{{100, 0}, {100, 100}}));
        QCOMPARE(model->rowCount(), 137);
        // The 37 new rows arrive as one insertion of rows 100 to 136, with no reset.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 100);
        QCOMPARE(inserted.first().at(2).toInt(), 136);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model->footer(), int(PagedListModel::TrailingRows));
        QVERIFY(!model->showMessage());
    }

    void failuresShowErrorOrRetry_data()
    {
        QTest::addColumn<bool>("laterPage");
        QTest::addRow("first page: error text") << false;
        QTest::addRow("later page: retry button") << true;
    }
    void failuresShowErrorOrRetry()
    {
        QFETCH(bool, laterPage);
        pages->total = 80;
        // The first page fails only in the first-page row; otherwise it loads 50 of 80 items and
        // the next page is made to fail.
        pages->failNext = !laterPage;
        model->setList(std::make_shared<PagedListController<int>>(pageLoader(pages), 50));
        time->scheduler.advance(pages->latency);
        if (laterPage) {
            pages->failNext = true;
            model->loadMore();
            time->scheduler.advance(pages->latency);
        }
        QCOMPARE(model->error(), QStringLiteral("Exception: HTTP 500"));
        if (!laterPage) {
            QVERIFY(model->showMessage());
            QCOMPARE(model->message(), QStringLiteral("Error: Exception: HTTP 500"));
            // A failure with no rows gives the error message and never the retry button.
            QVERIFY(model->footer() != int(PagedListModel::RetryButton));
            return;
        }
        QCOMPARE(model->rowCount(), 50);
        QCOMPARE(model->footer(), int(PagedListModel::RetryButton));
        // Retry clears the error and shows progress before the page arrives, then asks again at
        // offset 50 and fills to 80.
        model->retry();
        QCOMPARE(model->error(), QString());
        QCOMPARE(model->footer(), int(PagedListModel::Progress));
        time->scheduler.advance(pages->latency);
        QCOMPARE(pages->calls.last(), (QPair<int, int>{50, 50}));
        QCOMPARE(model->rowCount(), 80);
    }

    void emptyListShowsTheEmptyText()
    {
        // With the fake's default total, the list comes back empty.
        model->setList(std::make_shared<PagedListController<int>>(pageLoader(pages), 50));
        time->scheduler.advance(pages->latency);
        QVERIFY(model->showMessage());
        QCOMPARE(model->message(), QStringLiteral("No stations"));
        // Trailing rows hide the empty text.
        model->setHasTrailingRows(true);
        QVERIFY(!model->showMessage());
    }

    void reloadResetsTheRows()
    {
        pages->total = 10;
        model->setList(std::make_shared<PagedListController<int>>(pageLoader(pages), 50));
        time->scheduler.advance(pages->latency);
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        // Reload clears the rows and sets loading at once; the new page then comes in through a
        // single model reset.
        model->reload();
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(model->loading());
        time->scheduler.advance(pages->latency);
        QCOMPARE(model->rowCount(), 10);
        QCOMPARE(reset.size(), 1);
    }

    void familyAndKeyWatchARegistryList()
    {
        time.reset(); // real network below
        TestHttpServer server;
        QVERIFY(server.listen());
        // Every search path answers two stations.
        server.route("GET", QStringLiteral("/api/radio/*"), ScriptedReply::json("[{\"name\":\"A\"},{\"name\":\"B\"}]"));
        FakePlatform platform;
        Registry registry(platform.platform);
        // Points the service URL at the loopback server.
        registry.overrideWith(appSettingsProvider, [url = server.baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        {
            PagedListModel qmlModel;
            QAbstractItemModelTester check(&qmlModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
            qmlModel.classBegin(); // as the QML engine builds it: properties one by one
            qmlModel.setRegistry(&registry);
            qmlModel.setFamily(QStringLiteral("searchResults"));
            qmlModel.setKey(QStringLiteral("jazz"));
            // Only after componentComplete does the model fetch, with the key sent as the q query
            // item.
            qmlModel.componentComplete();
            QTRY_COMPARE(qmlModel.rowCount(), 2);
            QCOMPARE(server.requests().size(), 1);
            QCOMPARE(server.requests().first().query.queryItemValue(QStringLiteral("q")), QStringLiteral("jazz"));
            const auto station = qmlModel.data(qmlModel.index(1), PagedListModel::ItemRole).value<RadioStation>();
            QCOMPARE(station.name, QStringLiteral("B"));

            qmlModel.setKey(QStringLiteral("rock"));
            // Changing the key drops the registry entry for the old key synchronously, before the
            // new page arrives.
            QVERIFY(!registry.contains(searchResultsProvider.keyFor(QStringLiteral("jazz"))));
            QTRY_COMPARE(server.requests().size(), 2);
            QTRY_COMPARE(qmlModel.rowCount(), 2);
        }
        // Destroying the model releases the entry for its current key too.
        QVERIFY(!registry.contains(searchResultsProvider.keyFor(QStringLiteral("rock"))));
    }

private:
    // Made in init and released in cleanup; time is reset early in the registry test, which needs
    // real time.
    std::unique_ptr<ScopedVirtualTime> time;
    std::shared_ptr<FakePages> pages;
    std::unique_ptr<PagedListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

QTEST_GUILESS_MAIN(PagedListModelTest)
#include "paged_list_model_test.moc"
