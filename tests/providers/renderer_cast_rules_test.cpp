// The rules of casting to a generic renderer that need no network: the notices, whether the
// address a renderer reports is still ours, and how renderers join the speakers in the list.
#include "providers/renderer_cast.h"
#include "providers/renderer_search.h"
#include "quor/src/core/quor.h"
#include "quor/src/renderers/media_renderer.h"

#include <QTest>

using namespace halcyra;

// Registering the list type lets QTest hold it in a data column and QFETCH read it back in
// renderersJoinTheSpeakersOnce.
Q_DECLARE_METATYPE(QList<quor::RendererDescription>)

namespace {
// Fills in only the UDN, the description address and the friendly name, and leaves every other
// field default-constructed; one row below sets isSonos by hand on the returned copy.
quor::RendererDescription described(const QString &udn, const QString &location, const QString &name = QStringLiteral("TV"))
{
    quor::RendererDescription d;
    d.udn = udn;
    d.location = QUrl(location);
    d.friendlyName = name;
    return d;
}
} // namespace

class RendererCastRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty expected notice means no notice at all. The third row's name is only spaces and
    // still gets the "this device" wording, so the name is trimmed before it is judged empty.
    void rewindNotice_data()
    {
        QTest::addColumn<bool>("takesHls");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice"); // empty: none
        QTest::addRow("takes HLS: nothing said") << true << u"Living Room TV"_qs << QString();
        QTest::addRow("takes no HLS: said, with the renderer's name")
            << false << u"Living Room TV"_qs
            << u"Rewind is not available on \"Living Room TV\": it can't play the station's rewindable stream."_qs;
        QTest::addRow("takes no HLS, nameless")
            << false << u"  "_qs
            << u"Rewind is not available on this device: it can't play the station's rewindable stream."_qs;
    }
    void rewindNotice()
    {
        QFETCH(bool, takesHls);
        QFETCH(QString, name);
        QFETCH(QString, notice);
        // Comparing the value alone could not tell an empty notice from a missing one, so the next
        // line also checks whether a notice exists at all.
        QCOMPARE(rendererRewindNotice(takesHls, name).value_or(QString()), notice);
        QCOMPARE(rendererRewindNotice(takesHls, name).has_value(), !notice.isEmpty());
    }

    // A null name switches both notices from the quoted name to "the renderer". The two notices
    // differ only in their opening clause.
    void noticesWhenPlaybackComesHome_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("gone");
        QTest::addRow("named") << u"Kodi"_qs
                               << u"\"Kodi\" is playing something else now \u2014 playback is back on this computer."_qs
                               << u"Lost the connection to \"Kodi\" \u2014 playback is back on this computer."_qs;
        QTest::addRow("nameless") << QString()
                                  << u"The renderer is playing something else now \u2014 playback is back on this computer."_qs
                                  << u"Lost the connection to the renderer \u2014 playback is back on this computer."_qs;
    }
    void noticesWhenPlaybackComesHome()
    {
        QFETCH(QString, name);
        QFETCH(QString, taken);
        QFETCH(QString, gone);
        QCOMPARE(rendererTakenNotice(name), taken);
        QCOMPARE(rendererGoneNotice(name), gone);
    }

    // The given address is what we handed the renderer, and the reported one is what it says it is
    // playing. An empty report still counts as ours. So do a differently cased scheme, a
    // percent-decoded query with its items reordered, and an explicit default port 80. A different
    // query value, host or port, or a media server's own file, does not count.
    void theRendererStillPlaysWhatItWasGiven_data()
    {
        const QString given = QStringLiteral("http://127.0.0.1:8080/api/radio/relay?url=http%3A%2F%2Fa%2Fb.mp3&session=t1");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<bool>("ours");
        QTest::addRow("the same text") << given << given << true;
        QTest::addRow("nothing reported") << given << QString() << true;
        QTest::addRow("query items decoded and reordered")
            << given << u"HTTP://127.0.0.1:8080/api/radio/relay?session=t1&url=http://a/b.mp3"_qs << true;
        QTest::addRow("a default port written out")
            << u"http://10.0.0.2/hls/k/index.m3u8"_qs << u"http://10.0.0.2:80/hls/k/index.m3u8"_qs << true;
        QTest::addRow("another station through the same relay")
            << given << u"http://127.0.0.1:8080/api/radio/relay?url=http%3A%2F%2Fa%2Fother.mp3&session=t1"_qs << false;
        QTest::addRow("another host") << given << u"http://127.0.0.2:8080/api/radio/relay?url=http%3A%2F%2Fa%2Fb.mp3&session=t1"_qs << false;
        QTest::addRow("another port") << given << u"http://127.0.0.1:8081/api/radio/relay?url=http%3A%2F%2Fa%2Fb.mp3&session=t1"_qs << false;
        QTest::addRow("a media server's file") << given << u"http://192.168.1.4:8200/MediaItems/22.mp3"_qs << false;
    }
    void theRendererStillPlaysWhatItWasGiven()
    {
        QFETCH(QString, given);
        QFETCH(QString, reported);
        QFETCH(bool, ours);
        // The report arrives as raw text while the given address is already a QUrl, matching how
        // the rule is called.
        QCOMPARE(rendererStillPlays(reported, QUrl(given)), ours);
    }

    // Expected ids are the speaker's address followed by each renderer's UDN. The same UDN
    // answering from two addresses is listed once.
    void renderersJoinTheSpeakersOnce_data()
    {
        QTest::addColumn<QList<quor::RendererDescription>>("renderers");
        QTest::addColumn<QStringList>("ids");
        const QString kitchen = QStringLiteral("127.0.73.1");
        QTest::addRow("a renderer after the speaker")
            << QList{described(u"uuid:tv"_qs, u"http://127.0.73.2:49152/desc.xml"_qs)} << QStringList{kitchen, u"uuid:tv"_qs};
        QTest::addRow("the same renderer answering twice")
            << QList{described(u"uuid:tv"_qs, u"http://127.0.73.2:49152/desc.xml"_qs),
                     described(u"uuid:tv"_qs, u"http://127.0.73.3:49152/desc.xml"_qs)}
            << QStringList{kitchen, u"uuid:tv"_qs};
        // This renderer's description lives on the speaker's own host, so it is dropped and the
        // speaker alone stands for that device.
        QTest::addRow("the speaker's own renderer is the speaker")
            << QList{described(u"uuid:RINCON_1"_qs, u"http://127.0.73.1:1400/xml/device_description.xml"_qs)}
            << QStringList{kitchen};
        auto sonos = described(u"uuid:RINCON_2"_qs, u"http://127.0.73.9:1400/xml/device_description.xml"_qs);
        sonos.isSonos = true;
        // A renderer marked isSonos is left out even when no speaker matches its address.
        QTest::addRow("a speaker the speaker search missed stays on its own path") << QList{sonos} << QStringList{kitchen};
        // A renderer with an empty UDN has nothing to be listed by, so it is skipped.
        QTest::addRow("no UDN, no entry") << QList{described(QString(), u"http://127.0.73.2:49152/desc.xml"_qs)}
                                          << QStringList{kitchen};
    }
    void renderersJoinTheSpeakersOnce()
    {
        QFETCH(QList<quor::RendererDescription>, renderers);
        QFETCH(QStringList, ids);
        const QString kitchen = QStringLiteral("127.0.73.1");
        // The speaker list holds one Sonos target whose id is its address, the same text as
        // kitchen in the expected ids.
        const QList<OutputTarget> speakers{OutputTarget::sonos(kitchen, QStringLiteral("Kitchen"), &quor::Quor::forAddress(kitchen))};
        QStringList found;
        // Ids are compared in order, so the merge must keep the speakers ahead of the renderers.
        for (const OutputTarget &target : mergeOutputTargets(speakers, renderers))
            found.append(target.id);
        QCOMPARE(found, ids);
    }

    // The friendly name is trimmed for display. When it is empty, the name falls back to the host
    // of the description address. Two targets built from the same UDN compare equal even though
    // their names differ.
    void aRendererTargetIsNamedAndComparedByItsUdn()
    {
        auto tv = std::make_shared<quor::MediaRenderer>(described(u"uuid:tv"_qs, u"http://127.0.73.2:49152/desc.xml"_qs, u" Living Room TV "_qs));
        const OutputTarget target = OutputTarget::upnpRenderer(tv);
        QCOMPARE(target.name, QStringLiteral("Living Room TV"));
        QVERIFY(target.isRenderer());
        QVERIFY(!target.isSpeaker());
        auto again = std::make_shared<quor::MediaRenderer>(described(u"uuid:tv"_qs, u"http://127.0.73.2:49152/desc.xml"_qs, QString()));
        QCOMPARE(OutputTarget::upnpRenderer(again), target);
        QCOMPARE(OutputTarget::upnpRenderer(again).name, QStringLiteral("127.0.73.2"));
    }
};

// GUILESS main runs the tests under a QCoreApplication, with no widgets or display needed.
QTEST_GUILESS_MAIN(RendererCastRulesTest)
#include "renderer_cast_rules_test.moc"
