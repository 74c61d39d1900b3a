// OPML export of the subscriptions: a valid OPML 2.0 document whose outlines read back (with a
// namespace-aware XML reader) to the shows' titles and addresses, whatever characters they hold.
#include "services/opml_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

using namespace halcyra;

namespace {
// Builds a Podcast with only these three fields set; the homepage defaults to empty.
Podcast show(const QString &title, const QString &feed, const QString &homepage = {})
{
    Podcast show;
    show.title = title;
    show.feedUrl = feed;
    show.homepage = homepage;
    return show;
}

// Attribute values of one outline element. A missing attribute reads as an empty string.
struct Outline {
    QString text;
    QString title;
    QString xmlUrl;
    QString htmlUrl;
    QString type;
};

// The document's outlines, or an error text when it is not well-formed OPML 2.0.
std::variant<QList<Outline>, QString> readOpml(const QByteArray &document)
{
    // Reads every token, collecting each outline element at any depth in document order. The opml
    // flag records whether the opml element's version attribute is "2.0".
    QXmlStreamReader xml(document);
    QList<Outline> outlines;
    bool opml = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"opml")
            opml = xml.attributes().value(QLatin1String("version")) == u"2.0";
        if (xml.name() == u"outline") {
            const auto a = xml.attributes();
            outlines.append({a.value(QLatin1String("text")).toString(), a.value(QLatin1String("title")).toString(), a.value(QLatin1String("xmlUrl")).toString(),
                             a.value(QLatin1String("htmlUrl")).toString(), a.value(QLatin1String("type")).toString()});
        }
    }
    // Errors are checked after the loop, so a document that fails to parse part-way returns the
    // error text instead of the outlines read so far.
    if (xml.hasError())
        return xml.errorString();
    if (!opml)
        return u"no <opml version=\"2.0\">"_qs;
    return outlines;
}
} // namespace

class OpmlWriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<Podcast>("podcast");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("feed");
        QTest::addRow("plain") << show(u"The Daily"_qs, u"https://feeds.example/daily.xml"_qs, u"https://daily.example/"_qs)
                               << u"The Daily"_qs << u"The Daily"_qs << u"https://feeds.example/daily.xml"_qs;
        // &, <, >, " and ' in both the title and the address must come back unchanged after
        // escaping.
        QTest::addRow("markup characters in the title and address")
                << show(u"Tom & Jerry's <\"Best\"> Bits"_qs, u"https://feeds.example/rss?a=1&b=\"2\"&c=<3>"_qs)
                << u"Tom & Jerry's <\"Best\"> Bits"_qs << u"Tom & Jerry's <\"Best\"> Bits"_qs
                << u"https://feeds.example/rss?a=1&b=\"2\"&c=<3>"_qs;
        QTest::addRow("emoji and accents") << show(u"Café 🎙️ Crème"_qs, u"https://f.example/c"_qs)
                                           << u"Café 🎙️ Crème"_qs << u"Café 🎙️ Crème"_qs << u"https://f.example/c"_qs;
        // U+0001 and U+0000 are not allowed in XML 1.0 and must be removed from both text and
        // title, leaving a readable file.
        QTest::addRow("control characters dropped, not breaking the file")
                << show(u"Bad\u0001Title\u0000!"_qs, u"https://f.example/x"_qs) << u"BadTitle!"_qs << u"BadTitle!"_qs
                << u"https://f.example/x"_qs;
        // Without a title, text falls back to the feed address and the title attribute is empty.
        QTest::addRow("no title: named by its address") << show(QString(), u"https://f.example/untitled"_qs)
                                                        << u"https://f.example/untitled"_qs << QString()
                                                        << u"https://f.example/untitled"_qs;
    }
    void roundTrip()
    {
        QFETCH(Podcast, podcast);
        // A fixed creation time keeps the document the same on every run.
        const QByteArray document = opmlDocument({podcast}, QDateTime(QDate(2026, 12, 17), QTime(21, 40), Qt::UTC));
        const auto read = readOpml(document);
        if (const QString *error = std::get_if<QString>(&read))
            QFAIL(qPrintable(*error));
        const auto outlines = std::get<QList<Outline>>(read);
        QCOMPARE(outlines.size(), 1);
        QTEST(outlines[0].text, "text");
        QTEST(outlines[0].title, "title");
        QTEST(outlines[0].xmlUrl, "feed");
        // htmlUrl equals the homepage, and is empty when there is none.
        QCOMPARE(outlines[0].htmlUrl, podcast.homepage);
        QCOMPARE(outlines[0].type, u"rss"_qs);
    }

    void headAndOrder()
    {
        // The show without a feed is left out. The others keep their input order, B before A, with
        // no sorting.
        const QByteArray document = opmlDocument({show(u"B"_qs, u"https://f.example/b"_qs), show(u"No feed"_qs, QString()),
                                                  show(u"A"_qs, u"https://f.example/a"_qs)},
                                                 QDateTime(QDate(2026, 12, 17), QTime(21, 40), Qt::UTC));
        // The creation time is written in RFC 822 form, in GMT.
        QVERIFY(document.contains("<dateCreated>Thu, 17 Dec 2026 21:40:00 GMT</dateCreated>"));
        const auto outlines = std::get<QList<Outline>>(readOpml(document));
        QCOMPARE(outlines.size(), 2);
        QCOMPARE(outlines[0].xmlUrl, u"https://f.example/b"_qs);
        QCOMPARE(outlines[1].xmlUrl, u"https://f.example/a"_qs);
    }

    void exportToFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"subscriptions.opml"_qs);
        // An empty optional means success; a failure returns an error text.
        QCOMPARE(exportOpml({show(u"A"_qs, u"https://f.example/a"_qs)}, path), std::optional<QString>());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(std::get<QList<Outline>>(readOpml(file.readAll())).size(), 1);

        // The address a QML file dialog gives.
        const QString second = folder.filePath(u"from dialog.opml"_qs);
        QCOMPARE(exportOpml({}, QUrl::fromLocalFile(second).toString()), std::optional<QString>());
        QVERIFY(QFile::exists(second));

        const QString missingFolder = folder.filePath(u"no/such/folder/x.opml"_qs);
        const auto error = exportOpml({}, missingFolder);
        // The error text begins with "Could not write", then the path exactly as given, then ": "
        // and the reason.
        QVERIFY(error && error->startsWith(u"Could not write "_qs + missingFolder + u": "_qs));
    }
};

QTEST_GUILESS_MAIN(OpmlWriterTest)
#include "opml_writer_test.moc"
