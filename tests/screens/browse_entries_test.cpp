// The countries and tags of the directory browser: which entries are listed, and how the
// list shows loading, rows and a failure.

#include "core/registry.h"
#include "providers/radio_providers.h"
#include "screens/browse/browse_entries.h"
#include "screens/browse/browse_entries_model.h"
#include "screens/browse/browse_tabs.h"

#include "await_task.h"
#include "fake_platform.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace halcyra;
using namespace halcyra::test;

namespace {
using Tags = std::shared_ptr<std::function<QList<RadioTag>()>>;

// Each call runs whatever function `next` points to at that moment; because the pointer is shared
// with the test, changing *next changes what the next reload returns.
QCoro::Task<QList<RadioTag>> loadTags(Tags next)
{
    co_return (*next)();
}
} // namespace

// Registering QList<BrowseEntry> lets it be a data column that QTEST compares.
Q_DECLARE_METATYPE(QList<BrowseEntry>)

class BrowseEntriesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A tag is kept only if its count is above 0 and its name is non-empty, and the kept tags stay
    // in the order they arrived.
    void tagsNeedStationsAndAName_data()
    {
        QTest::addColumn<QList<RadioTag>>("tags");
        QTest::addColumn<QList<BrowseEntry>>("entries");
        QTest::addRow("kept in the order received")
            << QList<RadioTag>{{QStringLiteral("rock"), 12}, {QStringLiteral("jazz"), 30}}
            << QList<BrowseEntry>{{QStringLiteral("rock"), 12}, {QStringLiteral("jazz"), 30}};
        QTest::addRow("count 0 is left out")
            << QList<RadioTag>{{QStringLiteral("rock"), 0}, {QStringLiteral("jazz"), 1}}
            << QList<BrowseEntry>{{QStringLiteral("jazz"), 1}};
        QTest::addRow("empty name is left out")
            << QList<RadioTag>{{QString(), 40}, {QStringLiteral("pop"), 2}} << QList<BrowseEntry>{{QStringLiteral("pop"), 2}};
        // The only tag fails both rules, so the result is an empty list rather than an error.
        QTest::addRow("nothing left") << QList<RadioTag>{{QString(), 0}} << QList<BrowseEntry>{};
    }
    void tagsNeedStationsAndAName()
    {
        QFETCH(QList<RadioTag>, tags);
        QTEST(browseEntries(tags), "entries");
    }

    // For countries the count is the only rule; a country with an empty name is still listed.
    void countriesNeedStations_data()
    {
        QTest::addColumn<QList<RadioCountry>>("countries");
        QTest::addColumn<QList<BrowseEntry>>("entries");
        QTest::addRow("count 0 is left out")
            << QList<RadioCountry>{{QStringLiteral("Austria"), 0}, {QStringLiteral("Brazil"), 7}}
            << QList<BrowseEntry>{{QStringLiteral("Brazil"), 7}};
        // The directory has stations without a country; the rule for countries is the count.
        QTest::addRow("empty name with stations is kept")
            << QList<RadioCountry>{{QString(), 3}} << QList<BrowseEntry>{{QString(), 3}};
    }
    void countriesNeedStations()
    {
        QFETCH(QList<RadioCountry>, countries);
        QTEST(browseEntries(countries), "entries");
    }

    // The override swaps tagsProvider for a notifier whose loader calls loadTags(next), and it
    // keeps that notifier in `tags` so the test can call reload on it later.
    void modelShowsLoadingThenRowsThenAFailure()
    {
        FakePlatform platform;
        Registry registry(platform.platform);
        // The first load returns two tags; "empty" has 0 stations and is filtered out, so the
        // model should show one row.
        auto next = std::make_shared<std::function<QList<RadioTag>()>>(
            [] { return QList<RadioTag>{{QStringLiteral("jazz"), 1200}, {QStringLiteral("empty"), 0}}; });
        std::shared_ptr<AsyncValueNotifier<QList<RadioTag>>> tags;
        registry.overrideWith(tagsProvider, [&](Ref &) {
            tags = std::make_shared<AsyncValueNotifier<QList<RadioTag>>>([next] { return loadTags(next); });
            return tags;
        });
        BrowseEntriesModel model;
        // The tester keeps checking the model's signals and invariants through every change below
        // and reports any break as a QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRegistry(&registry);
        // Choosing the "tags" source is what makes entryFamily "stationsByTag".
        model.setSource(QStringLiteral("tags"));
        QCOMPARE(model.entryFamily(), QStringLiteral("stationsByTag"));
        // Loading runs in a coroutine, so QTRY_COMPARE spins the event loop until the row appears.
        QTRY_COMPARE(model.rowCount(), 1);
        QCOMPARE(model.loading(), false);
        QCOMPARE(model.message(), QString());
        QCOMPARE(model.data(model.index(0), BrowseEntriesModel::LabelRole).toString(), QStringLiteral("jazz"));
        // CountRole gives the count as a value whose string form is "1200".
        QCOMPARE(model.data(model.index(0), BrowseEntriesModel::CountRole).toString(), QStringLiteral("1200"));

        *next = []() -> QList<RadioTag> { throw HttpStatusError(503); };
        // *next now throws HttpStatusError(503), so this reload fails; once it is done the model
        // clears its rows and shows "Error: Exception: HTTP 503" with loading off.
        auto reload = startTask(tags->reload());
        QVERIFY(waitFor(reload));
        QTRY_COMPARE(model.message(), QStringLiteral("Error: Exception: HTTP 503"));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.loading(), false);
    }

    void theFourTabsInOrder()
    {
        BrowseTabs tabs;
        QStringList labels;
        QStringList sources;
        for (const QVariant &tab : tabs.tabs()) {
            labels << tab.toMap().value(QStringLiteral("label")).toString();
            sources << tab.toMap().value(QStringLiteral("source")).toString();
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("Top Voted"), QStringLiteral("Trending"), QStringLiteral("Countries"), QStringLiteral("Tags")}));
        QCOMPARE(sources, (QStringList{QStringLiteral("topVoted"), QStringLiteral("topClicked"), QStringLiteral("countries"), QStringLiteral("tags")}));
    }

    // pagesMade has one flag per tab; the first tab starts made, choosing a tab marks it made for
    // good, and -1 and 4 are out of range and ignored.
    void aPageIsMadeWhenItsTabIsFirstChosenAndThenKept_data()
    {
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<QVariantList>("made");
        QTest::addRow("at the start: only the first") << QList<int>{} << QVariantList{true, false, false, false};
        QTest::addRow("one tab chosen") << QList<int>{2} << QVariantList{true, false, true, false};
        // Choosing 3 makes that page; going back to 0 makes nothing new, and page 3 stays made.
        QTest::addRow("back to the first: the other is kept") << QList<int>{3, 0} << QVariantList{true, false, false, true};
        QTest::addRow("unknown tabs change nothing") << QList<int>{-1, 4} << QVariantList{true, false, false, false};
    }
    void aPageIsMadeWhenItsTabIsFirstChosenAndThenKept()
    {
        QFETCH(QList<int>, chosen);
        BrowseTabs tabs;
        QSignalSpy madeSignals(&tabs, &BrowseTabs::pagesMadeChanged);
        for (const int index : chosen)
            tabs.setCurrentIndex(index);
        const QVariantList made = tabs.pagesMade();
        QTEST(made, "made");
        // One signal is expected for each page made after the first: {2} ends with two made pages
        // and one signal, {3, 0} also gets one, and {-1, 4} gets none.
        const auto newPages = std::count(made.cbegin(), made.cend(), QVariant(true)) - 1;
        QCOMPARE(madeSignals.size(), newPages);
    }
};

QTEST_MAIN(BrowseEntriesTest)
#include "browse_entries_test.moc"
