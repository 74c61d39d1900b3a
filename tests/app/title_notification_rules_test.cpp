/*
 * Tests TitleNotificationRules::forChange, which decides whether a change in player state should
 * raise a desktop notification for a new stream title. Each row pairs a before and an after state
 * built by playing(); forChange also gets the enabled setting, window focus and an icon. A
 * non-empty summary column means a notification is expected. Its summary is then the new title,
 * its body the station name and its icon the one passed in.
 */
#include "app/title_notification_rules.h"

#include <QTest>

using namespace halcyra;

Q_DECLARE_METATYPE(halcyra::PlayerState)

namespace {
// Builds a playing station named after its uuid; a null title leaves streamTitle unset.
PlayerState playing(const QString &stationuuid, const QString &title)
{
    RadioStation station;
    station.stationuuid = stationuuid;
    station.name = QStringLiteral("Station ") + stationuuid;
    PlayerState state;
    state.station = station;
    state.status = PlayStatus::playing;
    if (!title.isNull())
        state.streamTitle = title;
    return state;
}
} // namespace

class TitleNotificationRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forChange_data()
    {
        QTest::addColumn<PlayerState>("before");
        QTest::addColumn<PlayerState>("after");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("summary"); // empty: no notification

        const PlayerState first = playing(QStringLiteral("a"), QStringLiteral("Artist - Song"));
        QTest::addRow("a new title") << playing(QStringLiteral("a"), QString()) << first << true << false
                                     << QStringLiteral("Artist - Song");
        QTest::addRow("the next title") << first << playing(QStringLiteral("a"), QStringLiteral("Other - Tune")) << true
                                        << false << QStringLiteral("Other - Tune");
        QTest::addRow("turned off") << playing(QStringLiteral("a"), QString()) << first << false << false << QString();
        QTest::addRow("our window has the focus") << playing(QStringLiteral("a"), QString()) << first << true << true
                                                  << QString();
        // Only the volume differs, so equal titles give no notification even though the state
        // changed.
        PlayerState louder = first;
        louder.volume = 0.9;
        QTest::addRow("same title, another change") << first << louder << true << false << QString();
        // Titles are compared after trimming: " Artist - Song " counts as the same title.
        QTest::addRow("same title, surrounding spaces") << first << playing(QStringLiteral("a"), QStringLiteral(" Artist - Song "))
                                                        << true << false << QString();
        // The same text on another station counts as new, so the station is part of the
        // comparison.
        QTest::addRow("same title on another station") << first << playing(QStringLiteral("b"), QStringLiteral("Artist - Song"))
                                                       << true << false << QStringLiteral("Artist - Song");
        QTest::addRow("title cleared") << first << playing(QStringLiteral("a"), QString()) << true << false << QString();
        QTest::addRow("blank title") << playing(QStringLiteral("a"), QString()) << playing(QStringLiteral("a"), QStringLiteral("  "))
                                     << true << false << QString();
        // A default PlayerState has no station, so nothing is raised.
        PlayerState stopped;
        QTest::addRow("stopped") << first << stopped << true << false << QString();
        // Pause does not block a new title; only its text decides.
        PlayerState paused = playing(QStringLiteral("a"), QStringLiteral("Late - Title"));
        paused.status = PlayStatus::paused;
        QTest::addRow("a title while paused still shows") << first << paused << true << false << QStringLiteral("Late - Title");
    }
    void forChange()
    {
        QFETCH(PlayerState, before);
        QFETCH(PlayerState, after);
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        QFETCH(QString, summary);
        const QUrl icon = QUrl::fromLocalFile(QStringLiteral("/tmp/favicons/a.png"));
        const auto notification = TitleNotificationRules::forChange(before, after, {.enabled = enabled, .windowFocused = focused, .icon = icon});
        QCOMPARE(notification.has_value(), !summary.isEmpty());
        if (!notification)
            return;
        QCOMPARE(notification->summary, summary);
        // body is read from after.station, which every notifying row has.
        QCOMPARE(notification->body, after.station->name);
        QCOMPARE(notification->icon, icon);
    }
};

QTEST_GUILESS_MAIN(TitleNotificationRulesTest)
#include "title_notification_rules_test.moc"
