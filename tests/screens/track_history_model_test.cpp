// The history page's rows and actions.
#include "app/notice_controller.h"
#include "core/registry.h"
#include "core/virtual_scheduler.h"
#include "providers/track_history.h"
#include "screens/history/track_history_model.h"

#include "fake_platform.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

namespace {
// Builds a play whose station id is the station name in lower case, so each test gives only the
// title, the station and the time.
TrackPlay heard(const QString &title, const QString &station, const QDateTime &at)
{
    return {.title = title, .stationName = station, .stationUuid = station.toLower(), .playedAt = at};
}

// Reads one role from column 0 of every row, top to bottom; a model with no rows gives an empty
// list.
QStringList column(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row, 0), role).toString();
    return values;
}
} // namespace

// Before each test, init builds a fresh virtual clock, fake platform, registry and store, with two
// plays one minute apart already stored.
class TrackHistoryModelTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<Registry> registry;
    std::shared_ptr<TrackHistoryStore> store;

private Q_SLOTS:
    // The store is read from the registry, so a model built later over the same registry sees
    // these plays; "Older" is played 60 s before "Newer".
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        fake = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(fake->platform);
        store = registry->read(trackHistoryStoreProvider);
        store->add(heard(u"Older"_qs, u"Lofi"_qs, time->scheduler.now().addSecs(-60)));
        store->add(heard(u"Newer"_qs, u"Jazz"_qs, time->scheduler.now()));
    }
    // Teardown runs in the reverse order of setup, so the store and registry go before the
    // platform and clock they were built on.
    void cleanup()
    {
        store.reset();
        registry.reset();
        fake.reset();
        time.reset();
    }

    void rowsFollowTheHistory()
    {
        TrackHistoryModel model(*registry, nullptr);
        // The tester checks the model's consistency rules for as long as it lives and reports any
        // breach as a QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Rows come newest first, although "Older" was added to the store first.
        QCOMPARE(column(model, TrackHistoryModel::TitleRole), (QStringList{u"Newer"_qs, u"Older"_qs}));
        QCOMPARE(column(model, TrackHistoryModel::StationRole), (QStringList{u"Jazz"_qs, u"Lofi"_qs}));
        QVERIFY(!model.data(model.index(0), TrackHistoryModel::PlayedAtRole).toString().isEmpty());

        QSignalSpy counted(&model, &TrackHistoryModel::countChanged);
        // Advancing the clock a minute first makes "Newest" strictly later than "Newer", so the
        // expected order is unambiguous.
        time->scheduler.advance(1min);
        store->add(heard(u"Newest"_qs, u"Lofi"_qs, time->scheduler.now()));
        QCOMPARE(column(model, TrackHistoryModel::TitleRole), (QStringList{u"Newest"_qs, u"Newer"_qs, u"Older"_qs}));
        QCOMPARE(counted.size(), 1);
        QCOMPARE(model.countText(), u"3 titles"_qs);

        // Clearing through the model empties the store as well, emits a second countChanged, and
        // the count text reads "0 titles".
        model.clear();
        QVERIFY(model.empty());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(store->count(), 0);
        QCOMPARE(counted.size(), 2);
        QCOMPARE(model.countText(), u"0 titles"_qs);
    }

    void copyPutsTitleAndStationOnTheClipboard()
    {
        TrackHistoryModel model(*registry, nullptr);
        // The clipboard is emptied first, so only copy can make the check pass; row 1 is "Older",
        // joined to its station by a dash.
        QGuiApplication::clipboard()->clear();
        model.copy(1);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Older — Lofi"_qs);
        QCOMPARE(registry->read(noticeControllerProvider)->snackBarText(), u"Copied"_qs);
    }

    void searchTheWebOpensTheBrowser_data()
    {
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<QString>("notice");
        QTest::addRow("a browser opens") << true << QString();
        QTest::addRow("no browser") << false << u"No web browser could open the search"_qs;
    }
    void searchTheWebOpensTheBrowser()
    {
        QFETCH(bool, browserOpens);
        QFETCH(QString, notice);
        // The fake launcher's flag picks the case: a browser that opens leaves the snackbar text
        // empty, and one that fails shows the notice.
        fake->urlLauncher->succeeds = browserOpens;
        TrackHistoryModel model(*registry, nullptr);
        model.searchWeb(0);
        // QTRY_COMPARE waits for the launch, which need not have happened by the time searchWeb
        // returns.
        QTRY_COMPARE(fake->urlLauncher->opened.size(), 1);
        // Row 0 is "Newer", and the search query carries only the title.
        QCOMPARE(fake->urlLauncher->opened.constFirst(), QUrl(u"https://duckduckgo.com/?q=Newer"_qs));
        QTRY_COMPARE(registry->read(noticeControllerProvider)->snackBarText(), notice);
    }

    void rowsOutsideTheListDoNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addRow("before the first") << -1;
        // Row 2 is one past the last of the two rows.
        QTest::addRow("after the last") << 2;
    }
    void rowsOutsideTheListDoNothing()
    {
        QFETCH(int, row);
        TrackHistoryModel model(*registry, nullptr);
        // The clipboard is seeded with known text, so any write by copy would show.
        QGuiApplication::clipboard()->setText(u"kept"_qs);
        model.copy(row);
        model.searchWeb(row);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"kept"_qs);
        QVERIFY(fake->urlLauncher->opened.isEmpty());
    }
};

QTEST_MAIN(TrackHistoryModelTest)
#include "track_history_model_test.moc"
