/*
 * Checks the pure functions in podcast_rules.h that write the podcast screens' text lines and
 * decide which parts those screens show. Each rule has a pair of slots: a _data slot fills a table
 * of rows, and the matching slot fetches the columns and compares the function's result to the
 * expected value. No state is shared between rules. The optional aliases and the EpisodeMark and
 * DiscoverySection types are declared as metatypes so that they can serve as table columns.
 */
#include "screens/podcasts/podcast_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace halcyra;

using OptionalDate = std::optional<QDateTime>;
using OptionalText = std::optional<QString>;
using OptionalFraction = std::optional<double>;
// QTest::addColumn and QFETCH only accept types known to the metatype system, so each custom
// column type is declared here once.
Q_DECLARE_METATYPE(OptionalDate)
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(OptionalFraction)
Q_DECLARE_METATYPE(halcyra::EpisodeMark)
Q_DECLARE_METATYPE(halcyra::DiscoverySection)

namespace {
// The result keeps the offset written in the text, which the "not moved to UTC" row relies on.
// Text that fails to parse would give an invalid QDateTime inside a filled optional.
OptionalDate isoDate(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}
} // namespace

// What the podcast screens write and decide, one table per rule.
class PodcastRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Joins the author and "N episodes" with a bullet (U+2022); for example, "Ada Radio" and 12
    // give "Ada Radio • 12 episodes". A count of zero or below drops the count part, and an empty
    // author drops the author part. With both parts gone, the line is empty.
    void showSubtitle_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::addRow("author and count") << "Ada Radio" << 12 << QStringLiteral("Ada Radio \u2022 12 episodes");
        QTest::addRow("author alone: no count") << "Ada Radio" << 0 << "Ada Radio";
        QTest::addRow("count alone") << "" << 3 << "3 episodes";
        QTest::addRow("neither: no line") << "" << 0 << "";
        QTest::addRow("a negative count is none") << "Ada" << -4 << "Ada";
    }
    void showSubtitle()
    {
        QFETCH(QString, author);
        QFETCH(int, count);
        QFETCH(QString, line);
        QCOMPARE(halcyra::showSubtitle(author, count), line);
    }

    // The date is written as yyyy-MM-dd in the value's own offset. 23:30 at -05:00 would be 04:30
    // on the 8th in UTC, but the expected line still reads 2024-03-07. An optional holding an
    // invalid QDateTime counts as having no date.
    void episodeSubtitle_data()
    {
        QTest::addColumn<OptionalDate>("published");
        QTest::addColumn<OptionalText>("duration");
        QTest::addColumn<QString>("line");
        QTest::addRow("date and duration") << isoDate("2024-03-07T10:00:00Z") << OptionalText(QStringLiteral("1h 05m"))
                                           << QStringLiteral("2024-03-07 \u2022 1h 05m");
        QTest::addRow("month and day in two digits") << isoDate("2023-01-02T00:00:00Z") << OptionalText() << "2023-01-02";
        QTest::addRow("the date as published, not moved to UTC")
            << isoDate("2024-03-07T23:30:00-05:00") << OptionalText() << "2024-03-07";
        QTest::addRow("duration alone") << OptionalDate() << OptionalText(QStringLiteral("59m")) << "59m";
        QTest::addRow("neither") << OptionalDate() << OptionalText() << "";
        QTest::addRow("an invalid date is none") << OptionalDate(QDateTime()) << OptionalText(QStringLiteral("0m")) << "0m";
    }
    void episodeSubtitle()
    {
        QFETCH(OptionalDate, published);
        QFETCH(OptionalText, duration);
        QFETCH(QString, line);
        QCOMPARE(halcyra::episodeSubtitle(published, duration), line);
    }

    // Being in the player outranks being completed. Each mark maps to a fixed symbol name.
    void episodeMark_data()
    {
        QTest::addColumn<bool>("inPlayer");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<EpisodeMark>("mark");
        QTest::addColumn<QString>("symbol");
        QTest::addRow("not started") << false << false << EpisodeMark::play << "play";
        QTest::addRow("completed: the tick") << false << true << EpisodeMark::completed << "checkCircle";
        QTest::addRow("in the player") << true << false << EpisodeMark::nowPlaying << "equalizer";
        QTest::addRow("in the player wins over completed") << true << true << EpisodeMark::nowPlaying << "equalizer";
    }
    void episodeMark()
    {
        QFETCH(bool, inPlayer);
        QFETCH(bool, completed);
        QFETCH(EpisodeMark, mark);
        QFETCH(QString, symbol);
        QCOMPARE(halcyra::episodeMark(inPlayer, completed), mark);
        QCOMPARE(episodeMarkSymbol(mark), symbol);
    }

    // These rows pin the bar's threshold between 1 % (no bar) and 2 % (a bar). A completed episode
    // or a missing fraction hides the bar. A full 1.0 still shows the bar while the episode is not
    // marked completed.
    void episodeProgressBar_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<OptionalFraction>("fraction");
        QTest::addColumn<bool>("shown");
        QTest::addRow("1 %: no bar") << false << OptionalFraction(0.01) << false;
        QTest::addRow("2 %: a bar") << false << OptionalFraction(0.02) << true;
        QTest::addRow("completed: no bar") << true << OptionalFraction(0.5) << false;
        QTest::addRow("no duration: no fraction, no bar") << false << OptionalFraction() << false;
        QTest::addRow("all heard but not marked") << false << OptionalFraction(1.0) << true;
    }
    void episodeProgressBar()
    {
        QFETCH(bool, completed);
        QFETCH(OptionalFraction, fraction);
        QFETCH(bool, shown);
        QCOMPARE(showsEpisodeProgress(completed, fraction), shown);
    }

    void feedAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("https") << "https://example.com/feed.xml" << true;
        QTest::addRow("http") << "http://example.com/rss" << true;
        QTest::addRow("scheme in capitals") << "HTTPS://EXAMPLE.COM/FEED" << true;
        QTest::addRow("ftp") << "ftp://example.com/feed.xml" << false;
        QTest::addRow("no scheme") << "example.com/feed.xml" << false;
        QTest::addRow("scheme not at the start") << "see https://example.com" << false;
        QTest::addRow("one slash") << "https:/example.com" << false;
        QTest::addRow("empty") << "" << false;
    }
    void feedAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(isFeedAddress(text), accepted);
    }

    // A count is used only when it is a whole JSON number in range. Values such as 4.0 count,
    // while a missing value, null, text, 1.5 or 1e300 counts as 0. The ", N failed" part appears
    // only when failed is above zero.
    void opmlResult_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::addRow("added and failed") << QByteArray(R"({"added": 12, "failed": 2})") << "Imported 12 podcast(s), 2 failed";
        QTest::addRow("none failed: no failed part") << QByteArray(R"({"added": 3, "failed": 0})") << "Imported 3 podcast(s)";
        QTest::addRow("no added: 0") << QByteArray(R"({"failed": 1})") << "Imported 0 podcast(s), 1 failed";
        QTest::addRow("empty answer") << QByteArray("{}") << "Imported 0 podcast(s)";
        QTest::addRow("counts as reals") << QByteArray(R"({"added": 4.0, "failed": 1.0})") << "Imported 4 podcast(s), 1 failed";
        QTest::addRow("failed not a whole number") << QByteArray(R"({"added": 4, "failed": 1.5})") << "Imported 4 podcast(s)";
        QTest::addRow("failed as text") << QByteArray(R"({"added": 4, "failed": "2"})") << "Imported 4 podcast(s)";
        QTest::addRow("added as null") << QByteArray(R"({"added": null})") << "Imported 0 podcast(s)";
        QTest::addRow("a huge count is no count") << QByteArray(R"({"added": 1e300})") << "Imported 0 podcast(s)";
    }
    void opmlResult()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        // Every answer row is a JSON object, so taking object() never drops a row's content.
        QCOMPARE(opmlImportResultText(QJsonDocument::fromJson(answer).object()), text);
    }

    // Blanks and tabs are trimmed at both ends only. Inner spaces stay, as in "late night". Text
    // made only of blanks becomes empty.
    void searchText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("search");
        QTest::addRow("a word and a blank") << "jazz " << "jazz";
        QTest::addRow("blanks around") << "  late night  " << "late night";
        QTest::addRow("only blanks") << " \t " << "";
    }
    void searchText()
    {
        QFETCH(QString, field);
        QFETCH(QString, search);
        QCOMPARE(searchTextOf(field), search);
    }

    // Returns the indices into the discovered list of feeds absent from the catalogue, compared
    // exactly, so case matters. With a, b and c discovered and b in the catalogue, the result is 0
    // and 2.
    void discoveryRows_data()
    {
        QTest::addColumn<QStringList>("discovered");
        QTest::addColumn<QStringList>("catalogue");
        QTest::addColumn<QList<int>>("rows");
        QTest::addRow("feeds already in the catalogue are left out")
            << QStringList{u"https://a/feed"_qs, u"https://b/feed"_qs, u"https://c/feed"_qs} << QStringList{u"https://b/feed"_qs}
            << QList<int>{0, 2};
        QTest::addRow("nothing in common") << QStringList{u"https://a/feed"_qs} << QStringList{} << QList<int>{0};
        QTest::addRow("all known") << QStringList{u"https://a/feed"_qs} << QStringList{u"https://a/feed"_qs} << QList<int>{};
        QTest::addRow("a feed differing in case is another feed")
            << QStringList{u"https://a/Feed"_qs} << QStringList{u"https://a/feed"_qs} << QList<int>{0};
    }
    void discoveryRows()
    {
        QFETCH(QStringList, discovered);
        QFETCH(QStringList, catalogue);
        QFETCH(QList<int>, rows);
        QCOMPARE(discoveryRowsToShow(discovered, catalogue), rows);
    }

    // Nothing shows while the catalogue is still paging, even if rows exist. Rows get a header. A
    // running search with no rows shows progress, and a finished search with no rows shows
    // nothing. QCOMPARE needs DiscoverySection to have an equality operator.
    void discoverySection_data()
    {
        QTest::addColumn<bool>("catalogueComplete");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("running");
        QTest::addColumn<DiscoverySection>("section");
        QTest::addRow("catalogue still paging: nothing yet") << false << 4 << false << DiscoverySection{};
        QTest::addRow("rows under their header") << true << 2 << true << DiscoverySection{.visible = true, .showHeader = true};
        QTest::addRow("running with nothing yet: progress")
            << true << 0 << true << DiscoverySection{.visible = true, .showProgress = true};
        QTest::addRow("done with nothing: no section") << true << 0 << false << DiscoverySection{};
    }
    void discoverySection()
    {
        QFETCH(bool, catalogueComplete);
        QFETCH(int, rows);
        QFETCH(bool, running);
        QFETCH(DiscoverySection, section);
        QCOMPARE(halcyra::discoverySection(catalogueComplete, rows, running), section);
    }

    // The section needs all three conditions: signed in, loaded and a positive count. A list still
    // loading counts as none even when a count is known.
    void subscribedSection_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("shown");
        QTest::addRow("signed in with subscriptions") << true << true << 2 << true;
        QTest::addRow("signed out") << false << true << 2 << false;
        QTest::addRow("still loading counts as none") << true << false << 2 << false;
        QTest::addRow("no subscriptions") << true << true << 0 << false;
    }
    void subscribedSection()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, loaded);
        QFETCH(int, count);
        QFETCH(bool, shown);
        QCOMPARE(showsSubscribedSection(signedIn, loaded, count), shown);
    }

    // The placeholder shows for an empty or blank address, or when the image failed to load.
    void artPlaceholder_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("placeholder");
        QTest::addRow("no address") << "" << false << true;
        QTest::addRow("blank address") << "  " << false << true;
        QTest::addRow("an image") << "https://x/a.png" << false << false;
        QTest::addRow("an image that failed") << "https://x/a.png" << true << true;
    }
    void artPlaceholder()
    {
        QFETCH(QString, address);
        QFETCH(bool, failed);
        QFETCH(bool, placeholder);
        QCOMPARE(artShowsPlaceholder(address, failed), placeholder);
    }

    // The episode's own image wins. Otherwise the show's image is used, and with no show image the
    // address is empty.
    void episodeArtwork_data()
    {
        QTest::addColumn<QString>("episodeImage");
        QTest::addColumn<OptionalText>("showImage");
        QTest::addColumn<QString>("address");
        QTest::addRow("the episode's own") << "https://x/e.jpg" << OptionalText(QStringLiteral("https://x/s.jpg")) << "https://x/e.jpg";
        QTest::addRow("else the show's") << "" << OptionalText(QStringLiteral("https://x/s.jpg")) << "https://x/s.jpg";
        QTest::addRow("no show: none") << "" << OptionalText() << "";
    }
    void episodeArtwork()
    {
        QFETCH(QString, episodeImage);
        QFETCH(OptionalText, showImage);
        QFETCH(QString, address);
        QCOMPARE(episodeArtworkAddress(episodeImage, showImage), address);
    }
};

// Only a core application is needed because the rules are pure functions. The .moc include is
// needed because the Q_OBJECT class is in this file.
QTEST_GUILESS_MAIN(PodcastRulesTest)
#include "podcast_rules_test.moc"
