// The skip context on its own: which list a skip moves in, which way, and where it wraps.
#include "providers/skip_context.h"

#include <QString>
#include <QTest>

using namespace halcyra;

namespace {
// Item is the element of every list in Context, and the defaulted equality lets QCOMPARE check
// items directly.
struct Item {
    QString id;
    bool operator==(const Item &) const = default;
};
// Show only needs to exist: a set show is what lets the episodes list move.
struct Show {
    QString title;
};
using Context = SkipContextOf<Item, Item, Show, Item>;
using Kind = SkipMove::Kind;

// Ids run "0" to "count-1", so an item's id is also its index and the expected positions read
// straight off the ids.
QList<Item> items(int count)
{
    QList<Item> list;
    for (int i = 0; i < count; ++i)
        list.append(Item{QString::number(i)});
    return list;
}
// Items are matched by id alone, so a fresh Item built from the same text is found in the list.
bool sameId(const Item &a, const Item &b) { return a.id == b.id; }
} // namespace

Q_DECLARE_METATYPE(SkipMove::Kind)

class SkipContextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // around keeps the list only when the current item is in it. When it is not, the position is
    // -1 and the size is 0, whether the item is absent or the list is empty.
    void listIsKeptOnlyAroundAnItemInIt_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("position");
        QTest::addRow("first of three") << 3 << "0" << 0;
        QTest::addRow("last of three") << 3 << "2" << 2;
        QTest::addRow("not in the list") << 3 << "7" << -1;
        QTest::addRow("no list") << 0 << "0" << -1;
    }
    void listIsKeptOnlyAroundAnItemInIt()
    {
        QFETCH(int, count);
        QFETCH(QString, current);
        QFETCH(int, position);
        const auto list = SkipList<Item>::around(items(count), Item{current}, sameId);
        QCOMPARE(list.position(), position);
        QCOMPARE(list.size(), position >= 0 ? count : 0);
    }

    // Stations step forwards on next and wrap from last to first. Episodes and recordings run the
    // other way: next lowers the index and wraps from 0 to the last, as in four recordings with
    // next from 0 giving 3. A lone item, or episodes with no show, give Kind::none at -1.
    void skipMovesWithinTheListInUse_data()
    {
        QTest::addColumn<QString>("list");   // which list holds the items
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("withShow");
        QTest::addColumn<int>("step");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("position");
        QTest::addRow("station: next from the third of three plays the first") << "stations" << 3 << 2 << false << 1 << Kind::station << 0;
        QTest::addRow("station: next from the first plays the second") << "stations" << 3 << 0 << false << 1 << Kind::station << 1;
        QTest::addRow("station: previous from the first plays the last") << "stations" << 3 << 0 << false << -1 << Kind::station << 2;
        QTest::addRow("station: two are enough") << "stations" << 2 << 1 << false << 1 << Kind::station << 0;
        QTest::addRow("station: one alone goes nowhere") << "stations" << 1 << 0 << false << 1 << Kind::none << -1;
        QTest::addRow("episode: next from the first plays the last") << "episodes" << 3 << 0 << true << 1 << Kind::episode << 2;
        QTest::addRow("episode: next moves towards the beginning") << "episodes" << 3 << 2 << true << 1 << Kind::episode << 1;
        QTest::addRow("episode: previous from the last plays the first") << "episodes" << 3 << 2 << true << -1 << Kind::episode << 0;
        QTest::addRow("episode: without a show, nothing") << "episodes" << 3 << 1 << false << 1 << Kind::none << -1;
        QTest::addRow("episode: one alone goes nowhere") << "episodes" << 1 << 0 << true << 1 << Kind::none << -1;
        QTest::addRow("recording: next from the first plays the last") << "recordings" << 4 << 0 << false << 1 << Kind::recording << 3;
        QTest::addRow("recording: previous moves towards the end") << "recordings" << 4 << 1 << false << -1 << Kind::recording << 2;
    }
    void skipMovesWithinTheListInUse()
    {
        QFETCH(QString, list);
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(bool, withShow);
        QFETCH(int, step);
        QFETCH(Kind, kind);
        QFETCH(int, position);
        Context context;
        const Item currentItem{QString::number(current)};
        // Only one of the three lists is filled per row, so each row tests that list on its own.
        if (list == u"stations")
            context.stations = SkipList<Item>::around(items(count), currentItem, sameId);
        else if (list == u"episodes")
            context.episodes = SkipList<Item>::around(items(count), currentItem, sameId);
        else
            context.recordings = SkipList<Item>::around(items(count), currentItem, sameId);
        if (withShow)
            context.show = Show{QStringLiteral("Show")};
        // canSkip only asks for more than one item. The episodes row without a show still reports
        // true here, even though its move is none.
        QCOMPARE(context.canSkip(), count > 1);
        // The extra parentheses keep the comma in the braced SkipMove from splitting the macro's
        // arguments.
        QCOMPARE(context.move(step), (SkipMove{kind, position}));
    }

    // After clear, no list is kept and the show is unset, so a move yields the default SkipMove
    // that means no move.
    void clearingForgetsEveryList()
    {
        Context context;
        context.stations = SkipList<Item>::around(items(3), Item{QStringLiteral("1")}, sameId);
        context.show = Show{QStringLiteral("Show")};
        context.clear();
        QVERIFY(!context.canSkip());
        QVERIFY(!context.show);
        QCOMPARE(context.stations.position(), -1);
        QCOMPARE(context.move(1), SkipMove{});
    }
};

QTEST_GUILESS_MAIN(SkipContextTest)
#include "skip_context_test.moc"
