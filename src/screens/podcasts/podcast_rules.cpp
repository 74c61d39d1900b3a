/*
 * Pure text and visibility rules for the podcast screens: subtitles joined from optional parts,
 * episode marks and their icon names, search and feed-address checks, the OPML import summary, and
 * which discovery and subscription sections appear. Nothing here reads the registry; the screens
 * pass in what they already know.
 */
#include "podcast_rules.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

namespace halcyra {

namespace {
// Both subtitles use this separator, and joinNonEmpty skips empty parts so that no separator is
// left dangling: ("", "12 episodes") gives just "12 episodes".
const QString separator = QStringLiteral(" \u2022 ");

QString joinNonEmpty(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(separator);
}

// A JSON number that is a whole number fitting an integer; none for anything else.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // NaN, infinity and fractions are rejected, and so is anything beyond the 32-bit range, even
    // though the result is 64-bit: 3.0 gives 3 and 3.5 gives none.
    if (!std::isfinite(number) || std::trunc(number) != number
        || std::abs(number) > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint64(number);
}
} // namespace

QString showSubtitle(const QString &author, int episodeCount)
{
    // A count of zero or less is dropped rather than shown as "0 episodes".
    return joinNonEmpty({author, episodeCount > 0 ? QString::number(episodeCount) + QStringLiteral(" episodes") : QString()});
}

QString episodeDateText(const std::optional<QDateTime> &publishedAt)
{
    if (!publishedAt || !publishedAt->isValid())
        return {};
    // Only the date part, in yyyy-MM-dd form; a missing or invalid time gives the empty string,
    // which the subtitle then drops.
    return publishedAt->date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString episodeSubtitle(const std::optional<QDateTime> &publishedAt, const std::optional<QString> &durationLabel)
{
    return joinNonEmpty({episodeDateText(publishedAt), durationLabel.value_or(QString())});
}

EpisodeMark episodeMark(bool isInPlayer, bool completed)
{
    // Being in the player outranks completion, so a finished episode that is playing again shows
    // the equalizer.
    if (isInPlayer)
        return EpisodeMark::nowPlaying;
    return completed ? EpisodeMark::completed : EpisodeMark::play;
}

QString episodeMarkSymbol(EpisodeMark mark)
{
    switch (mark) {
    case EpisodeMark::nowPlaying:
        return QStringLiteral("equalizer");
    case EpisodeMark::completed:
        return QStringLiteral("checkCircle");
    case EpisodeMark::play:
        break;
    }
    return QStringLiteral("play");
}

bool showsEpisodeProgress(bool completed, std::optional<double> fraction)
{
    // Progress of 1% or less counts as none, so a barely started episode shows no bar.
    return !completed && fraction && *fraction > 0.01;
}

QString searchTextOf(const QString &fieldText)
{
    return fieldText.trimmed();
}

bool isFeedAddress(const QString &text)
{
    // The pattern is built once; only http and https in any letter case count, and the rest of the
    // text is not checked.
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    return scheme.match(text).hasMatch();
}

QString opmlImportResultText(const QJsonObject &answer)
{
    // A count the service did not send, or sent in a form that is no count, reads as none.
    const qint64 added = wholeNumber(answer.value(QStringLiteral("added"))).value_or(0);
    QString text = QStringLiteral("Imported ") + QString::number(added) + QStringLiteral(" podcast(s)");
    const auto failed = wholeNumber(answer.value(QStringLiteral("failed")));
    // A failure count of zero is left out: added 5 and failed 0 give "Imported 5 podcast(s)",
    // while added 5 and failed 2 give "Imported 5 podcast(s), 2 failed".
    if (failed && *failed > 0)
        text += QStringLiteral(", ") + QString::number(*failed) + QStringLiteral(" failed");
    return text;
}

QList<int> discoveryRowsToShow(const QStringList &discoveredFeeds, const QStringList &catalogueFeeds)
{
    // Rows are indices into discoveredFeeds, in order, skipping any feed the catalogue already
    // lists by exact string: discovered [a, b, c] with catalogue [b] gives [0, 2].
    const QSet<QString> inCatalogue(catalogueFeeds.cbegin(), catalogueFeeds.cend());
    QList<int> rows;
    for (int i = 0; i < discoveredFeeds.size(); ++i)
        if (!inCatalogue.contains(discoveredFeeds[i]))
            rows.append(i);
    return rows;
}

DiscoverySection discoverySection(bool catalogueComplete, int rowsShown, bool discoveryRunning)
{
    // Discovery waits until the catalogue is complete; rows shown take priority over the progress
    // indicator, and with no rows and nothing running the section stays hidden.
    if (!catalogueComplete)
        return {};
    if (rowsShown > 0)
        return {.visible = true, .showHeader = true};
    if (discoveryRunning)
        return {.visible = true, .showProgress = true};
    return {};
}

bool showsSubscribedSection(bool signedIn, bool subscriptionsLoaded, int subscriptionCount)
{
    return signedIn && subscriptionsLoaded && subscriptionCount > 0;
}

bool artShowsPlaceholder(const QString &address, bool loadFailed)
{
    // An address of only whitespace counts as missing.
    return address.trimmed().isEmpty() || loadFailed;
}

QString episodeArtworkAddress(const QString &episodeImage, const std::optional<QString> &showImage)
{
    // The episode's own image wins; otherwise the show's image is used, or the empty string when
    // there is none.
    if (!episodeImage.isEmpty())
        return episodeImage;
    return showImage.value_or(QString());
}

} // namespace halcyra
