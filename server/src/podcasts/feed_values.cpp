/*
 * Reads episode durations and feed dates by hand into plain values, and derives short hashed
 * identifiers. parseDuration walks the text once with readDigits. parseFeedDate first tries
 * rfc822, which splits the text into at most six tokens, maps month and zone names through
 * monthNumber and zoneOffsetSeconds, and formats the UTC result with utcText; it then falls back
 * to Qt's ISO 8601 parsing. The readers return nullopt or an empty string instead of throwing.
 */
#include "podcasts/feed_values.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>

namespace halcyra::server {

namespace {

bool isAsciiDigit(QChar c)
{
    // Only 0 to 9 pass here, whereas QChar::isDigit also accepts digits of other scripts.
    return c >= u'0' && c <= u'9';
}

// Reads 1 to `maxDigits` ASCII digits at `at`; false when there are none or more follow.
bool readDigits(QStringView text, qsizetype &at, int maxDigits, qint64 &value)
{
    const qsizetype start = at;
    value = 0;
    while (at < text.size() && isAsciiDigit(text[at])) {
        // A digit beyond maxDigits fails the read rather than ending it, so "12345678" with a
        // limit of 7 is rejected, not read as 1234567.
        if (at - start == maxDigits)
            return false;
        value = value * 10 + (text[at].unicode() - u'0');
        ++at;
    }
    // Fails when no digit stands at `at`, and `at` is then left unchanged.
    return at > start;
}

} // namespace

// Hand-read rather than by regular expression: a feed has thousands of durations.
std::optional<qint64> parseDuration(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    qsizetype at = 0;
    qint64 total = 0;
    // The first field may have up to seven digits and is not limited to 59, so "90:00" reads as
    // 5400 seconds.
    if (!readDigits(trimmed, at, 7, total))
        return std::nullopt;
    // At most two ":NN" fields follow, and each multiplies the total by 60. Example "1:02:03": 1,
    // then 62, then 3723.
    for (int part = 0; part < 2 && at < trimmed.size() && trimmed[at] == u':'; ++part) {
        ++at;
        qint64 value = 0;
        // Each later field has one or two digits and is at most 59, so "1:60" and "1:123" fail.
        if (!readDigits(trimmed, at, 2, value) || value > 59)
            return std::nullopt;
        total = total * 60 + value;
    }
    // A fraction after '.' or ',' needs at least one digit and is discarded: "01:00:00.5" gives
    // 3600.
    if (at < trimmed.size() && (trimmed[at] == u'.' || trimmed[at] == u',')) {
        const qsizetype fraction = ++at; // dropped
        while (at < trimmed.size() && isAsciiDigit(trimmed[at]))
            ++at;
        if (at == fraction)
            return std::nullopt;
    }
    // Anything left over, such as a third colon or a unit, makes the whole duration unreadable.
    if (at != trimmed.size())
        return std::nullopt;
    return total;
}

namespace {

int monthNumber(QStringView name)
{
    static const QStringList names{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                   QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                   QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                   QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    // Only the first three letters count, so "Sept" and "September" both give 9. Callers pass at
    // least three characters.
    const QStringView prefix = name.left(3);
    char lower[3];
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const char16_t c = prefix[i].unicode();
        if (c > 127) // lower-casing outside ASCII: the general way
            return static_cast<int>(names.indexOf(prefix.toString().toLower())) + 1;
        lower[i] = c >= u'A' && c <= u'Z' ? char(c - u'A' + 'a') : char(c);
    }
    for (int i = 0; i < 12; ++i) {
        if (QLatin1String(lower, prefix.size()) == names.at(i))
            return i + 1;
    }
    // 0 means no month, and rfc822 then rejects the date.
    return 0;
}

std::optional<int> zoneOffsetSeconds(QStringView zone)
{
    static const QHash<QString, int> named{{QStringLiteral("GMT"), 0},  {QStringLiteral("UT"), 0},
                                           {QStringLiteral("UTC"), 0},  {QStringLiteral("Z"), 0},
                                           {QStringLiteral("EST"), -5}, {QStringLiteral("EDT"), -4},
                                           {QStringLiteral("CST"), -6}, {QStringLiteral("CDT"), -5},
                                           {QStringLiteral("MST"), -7}, {QStringLiteral("MDT"), -6},
                                           {QStringLiteral("PST"), -8}, {QStringLiteral("PDT"), -7}};
    // "+HHMM" form: "-0530" gives -(5×3600 + 30×60) = -19800 seconds.
    if (zone.size() == 5 && (zone[0] == u'+' || zone[0] == u'-')) {
        bool digits = true;
        for (const QChar c : zone.mid(1))
            digits = digits && isAsciiDigit(c);
        if (digits) {
            const int seconds = zone.mid(1, 2).toInt() * 3600 + zone.mid(3, 2).toInt() * 60;
            return zone[0] == u'-' ? -seconds : seconds;
        }
    }
    // "+HH:MM" form, with the colon at index 3.
    if (zone.size() == 6 && (zone[0] == u'+' || zone[0] == u'-') && zone[3] == u':') {
        bool digits = true;
        for (const QChar c : {zone[1], zone[2], zone[4], zone[5]})
            digits = digits && isAsciiDigit(c);
        if (digits) {
            const int seconds = zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60;
            return zone[0] == u'-' ? -seconds : seconds;
        }
    }
    // Named zones match case-insensitively and hold whole hours; any other name leaves the date
    // unreadable.
    const QString upper = zone.toString().toUpper();
    if (named.contains(upper))
        return named.value(upper) * 3600;
    return std::nullopt;
}

bool allDigits(QStringView text)
{
    // QChar::isDigit lets digits of any script pass; numberOf then decides their value.
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    // An empty token is not a number.
    return !text.isEmpty();
}

// The number of a token of digits, as QString::toInt reads it (0 when it cannot: digits of
// other scripts, or too large).
int numberOf(QStringView digits)
{
    // Ten or more digits could overflow the loop below, so Qt's conversion is used for them.
    if (digits.size() > 9)
        return digits.toInt();
    int value = 0;
    for (const QChar c : digits) {
        if (!isAsciiDigit(c))
            return digits.toInt();
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

void appendNumber(QString &out, int value, int width)
{
    char digits[8];
    // Fills right to left with zero padding; only the lowest `width` digits are kept, and `width`
    // must not exceed 8.
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(QLatin1String(digits, width));
}

// "yyyy-MM-ddTHH:mm:ssZ" for `secondsFromDayStart` (any sign or size) after the start of `day`;
// empty when the year leaves 0…9999. Counted by hand: QDateTime's formatting dominates a feed's parse.
QString utcText(QDate day, qint64 secondsFromDayStart)
{
    // Floor division: -3600 gives shift -1 and seconds 82800, the day before at 23:00:00; 90000
    // gives shift 1 and seconds 3600, the next day at 01:00:00. Plain C++ division truncates
    // toward zero and would give a negative time of day.
    const qint64 shift = secondsFromDayStart >= 0 ? secondsFromDayStart / 86400 : -((-secondsFromDayStart + 86399) / 86400);
    const qint64 seconds = secondsFromDayStart - shift * 86400;
    const QDate date = QDate::fromJulianDay(day.toJulianDay() + shift);
    // A year outside 0 to 9999 cannot be written in four fixed digits, so it reads as no date.
    if (!date.isValid() || date.year() < 0 || date.year() > 9999)
        return {};
    QString out;
    out.reserve(20);
    appendNumber(out, date.year(), 4);
    out.append(u'-');
    appendNumber(out, date.month(), 2);
    out.append(u'-');
    appendNumber(out, date.day(), 2);
    out.append(u'T');
    appendNumber(out, int(seconds / 3600), 2);
    out.append(u':');
    appendNumber(out, int(seconds / 60 % 60), 2);
    out.append(u':');
    appendNumber(out, int(seconds % 60), 2);
    out.append(u'Z');
    return out;
}

// Hand-read rather than by regular expression: a feed has thousands of dates. The tokens are
// the text's whitespace-separated words, a trailing comma dropped.
QString rfc822(QStringView text)
{
    QStringView tokens[6];
    int count = 0;
    qsizetype at = 0;
    // Runs of whitespace separate tokens, and a token's trailing comma is dropped, so "Mon," and
    // "Mon" are the same token.
    while (at < text.size()) {
        while (at < text.size() && text[at].isSpace())
            ++at;
        const qsizetype start = at;
        while (at < text.size() && !text[at].isSpace())
            ++at;
        QStringView token = text.sliced(start, at - start);
        if (token.endsWith(u','))
            token.chop(1);
        // A lone comma becomes an empty token and is skipped.
        if (token.isEmpty())
            continue;
        // A seventh token means the text is not read as RFC 822, and the ISO path gets it.
        if (count == 6)
            return {};
        tokens[count++] = token;
    }
    QStringView *first = tokens;
    // A leading non-number with at least four tokens after it is taken as the weekday and dropped;
    // with fewer, the date fails below.
    if (count > 0 && !allDigits(first[0]) && count >= 5) {
        ++first; // the weekday, right or wrong
        --count;
    }
    // What remains must be day, month, year, clock and an optional zone.
    if (count < 4 || count > 5 || !allDigits(first[0]) || !allDigits(first[2]))
        return {};
    QStringView monthName = first[1];
    if (monthName.endsWith(u'.'))
        monthName.chop(1);
    // Month names shorter than three letters give 0.
    const int month = monthName.size() >= 3 ? monthNumber(monthName) : 0;
    int year = numberOf(first[2]);
    // Two-digit years pivot at 50: "49" becomes 2049 and "50" becomes 1950. Any length other than
    // two or four fails.
    if (first[2].size() == 2)
        year += year < 50 ? 2000 : 1900;
    else if (first[2].size() != 4)
        return {};
    // The clock: "HH:mm" or "HH:mm:ss…", of which the seconds' first two characters count.
    const QStringView clock = first[3];
    const qsizetype colon1 = clock.indexOf(u':');
    const qsizetype colon2 = colon1 < 0 ? -1 : clock.indexOf(u':', colon1 + 1);
    // Exactly one or two colons: "7:05" and "07:05:09" pass, while "7" and "1:2:3:4" fail.
    if (colon1 < 0 || (colon2 >= 0 && clock.indexOf(u':', colon2 + 1) >= 0))
        return {};
    const QStringView hours = clock.first(colon1);
    const QStringView minutes = colon2 < 0 ? clock.sliced(colon1 + 1) : clock.sliced(colon1 + 1, colon2 - colon1 - 1);
    // Without a seconds field the seconds are 0; with one, "09.5" or "09Z" reads as 09.
    const QStringView secondsText = colon2 < 0 ? QStringView(u"0") : clock.sliced(colon2 + 1).left(2);
    if (!allDigits(hours) || !allDigits(minutes) || !allDigits(secondsText))
        return {};
    // QDate and QTime check the ranges, so day 31 of a shorter month or hour 24 fails.
    const QDate date(year, month, numberOf(first[0]));
    const QTime time(numberOf(hours), numberOf(minutes), numberOf(secondsText));
    // No zone token means UTC.
    const std::optional<int> offset = count == 5 ? zoneOffsetSeconds(first[4]) : std::optional<int>(0);
    if (month == 0 || !date.isValid() || !time.isValid() || !offset)
        return {};
    // Subtracting the offset gives UTC: 10:00 at -0500 is 36000 + 18000 = 54000 seconds, which is
    // 15:00:00Z; a result past midnight moves the day in utcText.
    return utcText(date, time.msecsSinceStartOfDay() / 1000 - *offset);
}

} // namespace

QString parseFeedDate(const QString &text)
{
    // Blank text is no date.
    if (QStringView(text).trimmed().isEmpty())
        return {};
    // Text that rfc822 cannot read goes on to ISO 8601.
    const QString fromRfc = rfc822(text);
    if (!fromRfc.isEmpty())
        return fromRfc;
    const QString trimmed = text.simplified();
    // ISO 8601 with milliseconds is tried first, then without.
    QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!iso.isValid())
        iso = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!iso.isValid())
        return {};
    if (iso.timeSpec() == Qt::LocalTime)
        iso.setTimeZone(QTimeZone::utc()); // a feed date without a zone is taken as UTC
    // Qt::ISODate on a UTC value ends in "Z" and leaves out milliseconds, which matches the form
    // of the RFC 822 path.
    return iso.toUTC().toString(Qt::ISODate);
}

QString stableId(const QString &text)
{
    // The 24 hex characters are the first 96 bits of SHA-256 over the UTF-8 text, so the same text
    // always gives the same id.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

} // namespace halcyra::server
