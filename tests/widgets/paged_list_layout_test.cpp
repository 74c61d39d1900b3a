/*
 * Checks pagedListLayout, a pure function that turns a list's summary (item count, loading flags,
 * whether more pages exist, any error) and whether leading or trailing rows exist into what the
 * view shows: a lone progress indicator, an items heading, a footer kind and an optional message.
 * It also checks wantsMoreAt, which decides from the scroll offset and the maximum extent whether
 * the next page is wanted. Because both functions hold no state, every case is one table row.
 * Fields a row's expected layout leaves out are compared against their defaults.
 */
#include "widgets/paged_list_layout.h"

#include <QTest>

using namespace halcyra;

// Lets both structs be used as QTest data columns.
Q_DECLARE_METATYPE(PagedSummary)
Q_DECLARE_METATYPE(PagedListLayout)

class PagedListLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutFollowsTheListState_data()
    {
        QTest::addColumn<PagedSummary>("list");
        QTest::addColumn<bool>("leading");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<PagedListLayout>("expected");
        const QString error = QStringLiteral("Exception: HTTP 500");
        const QString empty = QStringLiteral("No stations");
        // A default summary is a first page still loading: progress only, whatever the leading and
        // trailing flags.
        QTest::addRow("first page loading: progress only") << PagedSummary{} << true << true
                                                           << PagedListLayout{.progressOnly = true};
        QTest::addRow("full page: progress footer")
            << PagedSummary{.itemCount = 100, .loading = false, .hasMore = true} << false << false
            << PagedListLayout{.showItemsHeading = true, .footer = PagedFooter::Progress};
        // Loading more and merely having more both give the progress footer under the heading.
        QTest::addRow("loading more: progress footer")
            << PagedSummary{.itemCount = 100, .loading = false, .loadingMore = true, .hasMore = true} << false << false
            << PagedListLayout{.showItemsHeading = true, .footer = PagedFooter::Progress};
        // Nothing more to load: the footer gives way to the trailing rows.
        QTest::addRow("complete list: trailing rows")
            << PagedSummary{.itemCount = 137, .loading = false, .hasMore = false} << false << true
            << PagedListLayout{.showItemsHeading = true, .footer = PagedFooter::TrailingRows};
        // An empty, finished list shows the empty text passed in; the footer is still
        // TrailingRows.
        QTest::addRow("empty list: empty text")
            << PagedSummary{.itemCount = 0, .loading = false, .hasMore = false} << false << false
            << PagedListLayout{.footer = PagedFooter::TrailingRows, .showMessage = true, .message = empty};
        // Any leading or trailing rows suppress the empty message.
        QTest::addRow("empty list with leading rows: no message")
            << PagedSummary{.itemCount = 0, .loading = false, .hasMore = false} << true << false
            << PagedListLayout{.footer = PagedFooter::TrailingRows};
        QTest::addRow("empty list with trailing rows: no message")
            << PagedSummary{.itemCount = 0, .loading = false, .hasMore = false} << false << true
            << PagedListLayout{.footer = PagedFooter::TrailingRows};
        // An error with no items is shown as "Error: " plus its text, with no retry footer.
        QTest::addRow("first page failed: error text, no retry")
            << PagedSummary{.itemCount = 0, .loading = false, .hasMore = false, .hasError = true, .errorText = error}
            << false << false
            << PagedListLayout{.footer = PagedFooter::TrailingRows, .showMessage = true, .message = QStringLiteral("Error: ") + error};
        // An error once items exist keeps the heading and offers a retry button in the footer.
        QTest::addRow("later page failed: retry button")
            << PagedSummary{.itemCount = 50, .loading = false, .hasMore = true, .hasError = true, .errorText = error}
            << false << false << PagedListLayout{.showItemsHeading = true, .footer = PagedFooter::RetryButton};
    }
    void layoutFollowsTheListState()
    {
        QFETCH(PagedSummary, list);
        QFETCH(bool, leading);
        QFETCH(bool, trailing);
        QFETCH(PagedListLayout, expected);
        // The empty text passed here is the same one the "empty list" row expects.
        const PagedListLayout layout = pagedListLayout(list, leading, trailing, QStringLiteral("No stations"));
        QCOMPARE(layout.progressOnly, expected.progressOnly);
        QCOMPARE(layout.showItemsHeading, expected.showItemsHeading);
        // The footer enum is compared as an int.
        QCOMPARE(int(layout.footer), int(expected.footer));
        QCOMPARE(layout.showMessage, expected.showMessage);
        QCOMPARE(layout.message, expected.message);
    }

    // More is wanted when maxExtent minus offset is at most 400: 1000 - 600 = 400 is true, 1000 -
    // 599 = 401 is false. Overscrolling gives a negative distance, and 0 of 0 gives 0, so both are
    // true.
    void moreIsWantedWithin400PixelsOfTheEnd_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("maxExtent");
        QTest::addColumn<bool>("expected");
        QTest::addRow("exactly 400 before the end") << 600.0 << 1000.0 << true;
        QTest::addRow("401 before the end") << 599.0 << 1000.0 << false;
        QTest::addRow("overscrolled") << 1100.0 << 1000.0 << true;
        QTest::addRow("list shorter than the view") << 0.0 << 0.0 << true;
        QTest::addRow("top of a long list") << 0.0 << 5000.0 << false;
    }
    void moreIsWantedWithin400PixelsOfTheEnd()
    {
        QFETCH(double, offset);
        QFETCH(double, maxExtent);
        QFETCH(bool, expected);
        QCOMPARE(wantsMoreAt(offset, maxExtent), expected);
    }
};

QTEST_GUILESS_MAIN(PagedListLayoutTest)
#include "paged_list_layout_test.moc"
