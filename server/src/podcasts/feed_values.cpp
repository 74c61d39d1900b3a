#include "podcasts/feed_values.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace halcyra::server {

std::optional<qint64> parseDuration(const QString &text)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression form(QStringLiteral(R"(^(\d{1,7})(?::(\d{1,2}))?(?::(\d{1,2}))?(?:[.,]\d+)?$)"));
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    qint64 total = 0;
    for (int i = 1; i <= 3; ++i) {
        if (match.captured(i).isEmpty())
            break;
        const qint64 part = match.captured(i).toLongLong();
        if (i > 1 && part > 59)
            return std::nullopt;
        total = total * 60 + part;
    }
    return total;
}

namespace {

int monthNumber(const QString &name)
{
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return static_cast<int>(months.indexOf(name.left(3).toLower())) + 1;
}

std::optional<int> zoneOffsetSeconds(const QString &zone)
{
    const QString upper = zone.toUpper();
    static const QHash<QString, int> named{{QStringLiteral("GMT"), 0},  {QStringLiteral("UT"), 0},
                                           {QStringLiteral("UTC"), 0},  {QStringLiteral("Z"), 0},
                                           {QStringLiteral("EST"), -5}, {QStringLiteral("EDT"), -4},
                                           {QStringLiteral("CST"), -6}, {QStringLiteral("CDT"), -5},
                                           {QStringLiteral("MST"), -7}, {QStringLiteral("MDT"), -6},
                                           {QStringLiteral("PST"), -8}, {QStringLiteral("PDT"), -7}};
    if (named.contains(upper))
        return named.value(upper) * 3600;
    static const QRegularExpression numeric(QStringLiteral(R"(^([+-])(\d{2}):?(\d{2})$)"));
    const QRegularExpressionMatch match = numeric.match(zone);
    if (!match.hasMatch())
        return std::nullopt;
    const int seconds = match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60;
    return match.captured(1) == u"-" ? -seconds : seconds;
}

bool allDigits(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return !text.isEmpty();
}

// Hand-read rather than by regular expression: a feed has thousands of dates.
QString rfc822(const QString &text)
{
    QList<QStringView> tokens;
    for (QStringView token : QStringView(text).split(u' ', Qt::SkipEmptyParts)) {
        if (token.endsWith(u','))
            token.chop(1);
        if (!token.isEmpty())
            tokens << token;
    }
    if (!tokens.isEmpty() && !allDigits(tokens.first()) && tokens.size() >= 5)
        tokens.removeFirst(); // the weekday, right or wrong
    if (tokens.size() < 4 || tokens.size() > 5 || !allDigits(tokens.at(0)) || !allDigits(tokens.at(2)))
        return {};
    QStringView monthName = tokens.at(1);
    if (monthName.endsWith(u'.'))
        monthName.chop(1);
    const int month = monthName.size() >= 3 ? monthNumber(monthName.toString()) : 0;
    int year = tokens.at(2).toInt();
    if (tokens.at(2).size() == 2)
        year += year < 50 ? 2000 : 1900;
    else if (tokens.at(2).size() != 4)
        return {};
    const QList<QStringView> clock = tokens.at(3).split(u':');
    if (clock.size() < 2 || clock.size() > 3)
        return {};
    const QStringView secondsText = clock.size() == 3 ? clock.at(2).left(2) : QStringView(u"0");
    if (!allDigits(clock.at(0)) || !allDigits(clock.at(1)) || !allDigits(secondsText))
        return {};
    const QDate date(year, month, tokens.at(0).toInt());
    const QTime time(clock.at(0).toInt(), clock.at(1).toInt(), secondsText.toInt());
    const std::optional<int> offset = tokens.size() == 5 ? zoneOffsetSeconds(tokens.at(4).toString()) : std::optional<int>(0);
    if (month == 0 || !date.isValid() || !time.isValid() || !offset)
        return {};
    return QDateTime(date, time, Qt::UTC).addSecs(-*offset).toString(Qt::ISODate);
}

} // namespace

QString parseFeedDate(const QString &text)
{
    const QString trimmed = text.simplified();
    if (trimmed.isEmpty())
        return {};
    const QString fromRfc = rfc822(trimmed);
    if (!fromRfc.isEmpty())
        return fromRfc;
    QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!iso.isValid())
        iso = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!iso.isValid())
        return {};
    if (iso.timeSpec() == Qt::LocalTime)
        iso.setTimeZone(QTimeZone::utc()); // a feed date without a zone is taken as UTC
    return iso.toUTC().toString(Qt::ISODate);
}

QString stableId(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

} // namespace halcyra::server
