/*
 * Reads loosely typed station JSON into StationRecord and writes it back. fromDirectoryJson() is
 * the entry point for outside data: texts are cut and cleaned, web addresses must be http or
 * https, and numbers are clamped to positive values. A record without a stationuuid of 1 to 64
 * characters is refused. toJson() adds three keys to the shared stationJson() set, giving the same
 * fifteen keys the byte writer produces.
 */
#include "directory/station_record.h"

#include <QJsonValue>
#include <QUrl>

namespace halcyra::server {

namespace {

constexpr qsizetype maxDirectoryTextLength = 4096;

QString text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Any non-string value, including numbers and null, becomes empty. Text is cut at 4096 UTF-16
    // units before the NUL characters are removed.
    QString result = value.isString() ? value.toString().left(maxDirectoryTextLength) : QString();
    result.remove(QChar(0)); // PostgreSQL cannot store it
    return result;
}

// Catalogue addresses reach players and browsers: only http and https ones are kept.
QString webAddress(const QJsonObject &object, const QString &key)
{
    const QString address = text(object, key).trimmed();
    const QString scheme = QUrl(address).scheme().toLower();
    // Relative paths such as "/demo/a.mp3" have no scheme and are dropped too; the scheme is
    // compared case-insensitively.
    return scheme == u"http" || scheme == u"https" ? address : QString();
}

qint64 number(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        const double n = value.toDouble();
        // Only values with 0 < n < 1e15 are kept, truncated toward zero: 128.9 gives 128, while
        // negatives, 0 and NaN give 0.
        return n > 0 && n < 1e15 ? static_cast<qint64>(n) : 0;
    }
    bool ok = false;
    // Numeric text is trimmed first, so " 128 " gives 128. Non-numeric, negative, zero or empty
    // text gives 0.
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    return ok && parsed > 0 ? parsed : 0;
}

} // namespace

QJsonObject StationRecord::toJson() const
{
    QJsonObject json = stationJson(*this);
    json.insert(QStringLiteral("language"), language);
    json.insert(QStringLiteral("votes"), votes);
    json.insert(QStringLiteral("clickcount"), clickcount);
    return json;
}

StationRecord StationRecord::withAddressesBelow(const QString &publicUrl) const
{
    StationRecord copy = *this;
    for (QString *address : {&copy.url, &copy.urlResolved, &copy.homepage, &copy.favicon}) {
        // Only addresses beginning with '/' are prefixed: "/demo/a.mp3" becomes publicUrl followed
        // by that path.
        if (address->startsWith(u'/'))
            address->prepend(publicUrl);
    }
    return copy;
}

std::optional<StationRecord> StationRecord::fromDirectoryJson(const QJsonObject &object)
{
    StationRecord record;
    record.stationuuid = text(object, QStringLiteral("stationuuid")).trimmed();
    // The uuid is trimmed before the check, so one made only of spaces is refused like a missing
    // one.
    if (record.stationuuid.isEmpty() || record.stationuuid.size() > 64)
        return std::nullopt;
    record.name = text(object, QStringLiteral("name")).trimmed();
    record.url = webAddress(object, QStringLiteral("url"));
    record.urlResolved = webAddress(object, QStringLiteral("url_resolved"));
    record.homepage = webAddress(object, QStringLiteral("homepage"));
    record.favicon = webAddress(object, QStringLiteral("favicon"));
    record.tags = text(object, QStringLiteral("tags"));
    record.country = text(object, QStringLiteral("country"));
    record.countrycode = text(object, QStringLiteral("countrycode")).left(8);
    record.language = text(object, QStringLiteral("language"));
    record.codec = text(object, QStringLiteral("codec"));
    // The cap of 100000 keeps the 64-bit parsed value within the int field; countrycode above is
    // likewise cut to 8 characters.
    record.bitrate = static_cast<int>(qMin<qint64>(number(object, QStringLiteral("bitrate")), 100000));
    record.votes = number(object, QStringLiteral("votes"));
    record.clickcount = number(object, QStringLiteral("clickcount"));
    record.description = text(object, QStringLiteral("description"));
    return record;
}

QStringList StationRecord::tagList() const
{
    QStringList result;
    for (const QString &piece : tags.split(u',')) {
        // Each piece is trimmed and lowered before the checks: "Jazz, jazz ,,Blues" gives ["jazz",
        // "blues"], and tags over 100 characters are dropped.
        const QString tag = piece.trimmed().toLower();
        if (!tag.isEmpty() && tag.size() <= 100 && !result.contains(tag))
            result << tag;
    }
    return result;
}

QString StationRecord::searchText() const
{
    return (name + u' ' + tags).toLower();
}

} // namespace halcyra::server
