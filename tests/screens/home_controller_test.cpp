// The home screen's rules: the debounced, trimmed search query, closing search, where the
// add button shows, and the one-time move to the user's own stations.

#include "core/registry.h"
#include "core/virtual_scheduler.h"
#include "marlowen/providers/providers.h"
#include "providers/radio_providers.h"
#include "screens/home/home_controller.h"
#include "screens/home/station_search_controller.h"

#include "fake_platform.h"

#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

// time is created first and reset last, so the debounce timers of the controller and registry can
// only move when the test calls advance().
class HomeControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<HomeController> home;

    // The search query provider's state is the debounced, trimmed text, the value that search
    // results use.
    QString query() { return registry->read(searchQueryProvider)->state(); }
    void advance(std::chrono::milliseconds by) { time->scheduler.advance(by); }

private Q_SLOTS:
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        home = std::make_unique<HomeController>();
        home->setRegistry(registry.get());
    }
    void cleanup()
    {
        home.reset();
        registry.reset();
        platform.reset();
        time.reset();
    }

    // Each of the five keys sent 100ms apart restarts the debounce, so only the last one fires:
    // 100ms plus 79ms after it nothing has fired, and 1ms more reaches 180ms and gives exactly one
    // update, " jazz " trimmed to "jazz".
    void searchRuns180msAfterTheLastKeyWithTheTextTrimmed()
    {
        home->openSearch();
        QSignalSpy queries(registry->read(searchQueryProvider).get(), &NotifierBase::stateChanged);
        for (const char *typed : {" j", " ja", " jaz", " jazz", " jazz "}) {
            home->setSearchText(QString::fromLatin1(typed));
            advance(100ms);
        }
        QCOMPARE(queries.size(), 0);
        advance(79ms);
        QCOMPARE(queries.size(), 0);
        advance(1ms);
        QCOMPARE(queries.size(), 1);
        QCOMPARE(query(), QStringLiteral("jazz"));
    }

    // Text of only spaces trims to an empty query, so the search screen keeps showing its hint.
    void spacesAloneLeaveTheHint()
    {
        StationSearchController search;
        search.setRegistry(registry.get());
        home->openSearch();
        home->setSearchText(QStringLiteral("   "));
        advance(HomeController::searchDebounce);
        QCOMPARE(search.showHint(), true);
        QCOMPARE(search.hint(), QStringLiteral("Type to search stations"));
        home->setSearchText(QStringLiteral(" rock"));
        advance(HomeController::searchDebounce);
        QCOMPARE(search.showHint(), false);
        QCOMPARE(search.query(), QStringLiteral("rock"));
    }

    // Closing search clears the text and the query at once, and it also cancels the "jazz fm"
    // update that was still waiting for its debounce.
    void closingSearchClearsTheTextAndTheQueryAndDropsAPendingUpdate()
    {
        StationSearchController search;
        search.setRegistry(registry.get());
        home->toggleSearch();
        QCOMPARE(home->searching(), true);
        QCOMPARE(home->searchActionIcon(), QStringLiteral("close"));
        home->setSearchText(QStringLiteral("jazz"));
        advance(HomeController::searchDebounce);
        home->setSearchText(QStringLiteral("jazz fm")); // still pending when search closes
        home->toggleSearch();
        QCOMPARE(home->searching(), false);
        QCOMPARE(home->searchActionIcon(), QStringLiteral("search"));
        QCOMPARE(home->searchText(), QString());
        QCOMPARE(query(), QString());
        // Going a full second past the debounce shows the pending update was dropped, not just
        // delayed.
        advance(1s);
        QCOMPARE(query(), QString());
        home->openSearch();
        // Because closing cleared the query, opening search again starts from the hint.
        QCOMPARE(search.showHint(), true);
    }

    // A controller destroyed before its debounce fires never writes the query.
    void aControllerGoneBeforeItsDebounceSendsNothing()
    {
        home->openSearch();
        home->setSearchText(QStringLiteral("jazz"));
        home.reset();
        advance(1s);
        QCOMPARE(query(), QString());
    }

    void addButtonOnlyOnMyStationsAndNotWhileSearching_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<bool>("shown");
        QTest::addRow("browse") << int(HomeController::BrowseTab) << false << false;
        QTest::addRow("my stations") << int(HomeController::MyStationsTab) << false << true;
        QTest::addRow("my stations, searching") << int(HomeController::MyStationsTab) << true << false;
        QTest::addRow("recordings") << int(HomeController::RecordingsTab) << false << false;
    }
    void addButtonOnlyOnMyStationsAndNotWhileSearching()
    {
        QFETCH(int, tab);
        QFETCH(bool, searching);
        QSignalSpy changes(home.get(), &HomeController::addButtonChanged);
        home->setCurrentTab(tab);
        if (searching)
            home->openSearch();
        QTEST(home->showAddButton(), "shown");
        // Expected change signals: one when the button ends up shown; two on My Stations while
        // searching, since it turns on with the tab and off with search; none on other tabs, where
        // it never shows.
        QCOMPARE(changes.size(), home->showAddButton() ? 1 : (tab == HomeController::MyStationsTab ? 2 : 0));
    }

    void tabsAreTheThreeSectionsAndUnknownIndexesAreIgnored()
    {
        // Indexes 3 and -1 are outside the three tabs, so neither call leaves Browse.
        QCOMPARE(home->tabLabels(), (QStringList{QStringLiteral("Browse"), QStringLiteral("My Stations"), QStringLiteral("Recordings")}));
        home->setCurrentTab(3);
        home->setCurrentTab(-1);
        QCOMPARE(home->currentTab(), int(HomeController::BrowseTab));
    }

    void aSignedInListenerLandsOnMyStationsOnce_data()
    {
        QTest::addColumn<bool>("signedInAtStart");
        QTest::addRow("signed in when the screen opens") << true;
        QTest::addRow("signs in later") << false;
    }
    // The one-time switch to My Stations waits for componentComplete; whether the listener was
    // signed in before it or signs in after it, the screen then lands on My Stations and records
    // that it did.
    void aSignedInListenerLandsOnMyStationsOnce()
    {
        QFETCH(bool, signedInAtStart);
        HomeController screen;
        screen.setRegistry(registry.get());
        screen.classBegin();
        screen.setSignedIn(signedInAtStart);
        QCOMPARE(screen.currentTab(), int(HomeController::BrowseTab)); // not before the screen is complete
        screen.componentComplete();
        // When signedInAtStart is true the flag is already set here; either way the tab afterwards
        // is My Stations.
        screen.setSignedIn(true);
        QCOMPARE(screen.currentTab(), int(HomeController::MyStationsTab));
        QVERIFY(screen.switchedToMyStations());

        // Choosing Browse afterwards is not undone, not even by signing in again.
        screen.setCurrentTab(HomeController::BrowseTab);
        screen.setSignedIn(false);
        screen.setSignedIn(true);
        QCOMPARE(screen.currentTab(), int(HomeController::BrowseTab));
    }

    // The flag is the account's own, token expiry included; nothing in the view feeds it.
    void signedInFollowsTheAccount()
    {
        // The account's tokens expire 60s from the virtual now, so signedIn turns true, which
        // triggers the switch; 61s later the token has expired and signedIn turns false with no
        // call from the view.
        MarlowenNotifier &account = *registry->read(storeProvider);
        QVERIFY(!home->signedIn());
        account.setOidcTokens(QStringLiteral("t"), time->scheduler.now().addSecs(60), std::nullopt);
        QVERIFY(home->signedIn());
        QCOMPARE(home->currentTab(), int(HomeController::MyStationsTab));
        time->scheduler.advance(61s);
        QVERIFY(!home->signedIn());
    }

    // Choosing Recordings before signing in stops the switch: the tab stays Recordings and
    // switchedToMyStations stays false.
    void noSwitchWhenAnotherTabIsAlreadyChosenOrNobodyIsSignedIn()
    {
        home->setSignedIn(false);
        QCOMPARE(home->currentTab(), int(HomeController::BrowseTab));
        home->setCurrentTab(HomeController::RecordingsTab);
        home->setSignedIn(true);
        QCOMPARE(home->currentTab(), int(HomeController::RecordingsTab));
        QVERIFY(!home->switchedToMyStations());
    }
};

QTEST_MAIN(HomeControllerTest)
#include "home_controller_test.moc"
