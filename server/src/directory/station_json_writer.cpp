/*
 * Serialises station lists to JSON bytes by hand. appendJsonString() converts UTF-16 text to UTF-8
 * while escaping quotes, backslashes and control characters. stationArrayJson() writes each
 * station's fifteen keys through small helpers that each end with a comma, then removes the
 * surplus comma at each object and array end.
 */
#include "directory/station_json_writer.h"

namespace halcyra::server {

namespace {

char hexDigit(unsigned value)
{
    // Gives lower-case hex digits for 0 to 15; 11 gives 'b'.
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendKey(QByteArray &out, const char *key)
{
    out += '"';
    out += key;
    out += "\":";
}

void appendText(QByteArray &out, const char *key, const QString &value)
{
    appendKey(out, key);
    appendJsonString(out, value);
    out += ',';
}

void appendNumber(QByteArray &out, const char *key, qint64 value)
{
    appendKey(out, key);
    out += QByteArray::number(value);
    out += ',';
}

} // namespace

void appendJsonString(QByteArray &out, QStringView text)
{
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        // Printable ASCII other than quote and backslash is copied as is; DEL (0x7f) also falls
        // here.
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            out += '\\';
            switch (c) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '\b': out += 'b'; break;
            case '\f': out += 'f'; break;
            case '\n': out += 'n'; break;
            case '\r': out += 'r'; break;
            case '\t': out += 't'; break;
            default:
                out += "u00";
                out += hexDigit(c >> 4);
                out += hexDigit(c & 0xf);
            }
        } else if (c < 0x800) {
            // U+0080 to U+07FF take two UTF-8 bytes: é (U+00E9) becomes 0xC3 0xA9.
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A valid pair is combined and written as four UTF-8 bytes, consuming both units:
            // U+1F600 becomes F0 9F 98 80.
            const char32_t code = QChar::surrogateToUcs4(c, text[++i].unicode());
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (QChar::isSurrogate(c)) {
            // Not a pair: kept as an escape rather than lost, as QJsonDocument does.
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigit((c >> shift) & 0xf);
        } else {
            // Any remaining unit below U+10000 that is not a surrogate takes three bytes.
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    out += '"';
}

QByteArray stationArrayJson(const QList<StationRecord> &stations)
{
    QByteArray out;
    out.reserve(64 + stations.size() * 512);
    out += '[';
    for (const StationRecord &s : stations) {
        out += '{';
        // In the order of QJsonObject: sorted by key.
        appendNumber(out, "bitrate", s.bitrate);
        appendNumber(out, "clickcount", s.clickcount);
        appendText(out, "codec", s.codec);
        appendText(out, "country", s.country);
        appendText(out, "countrycode", s.countrycode);
        appendText(out, "description", s.description);
        appendText(out, "favicon", s.favicon);
        appendText(out, "homepage", s.homepage);
        appendText(out, "language", s.language);
        appendText(out, "name", s.name);
        appendText(out, "stationuuid", s.stationuuid);
        appendText(out, "tags", s.tags);
        appendText(out, "url", s.url);
        appendText(out, "url_resolved", s.urlResolved);
        // Any key added to toJson belongs in its sorted place among these, or the bytes stop
        // matching QJsonDocument's.
        appendNumber(out, "votes", s.votes);
        out.chop(1); // the last comma
        out += "},";
    }
    // An empty list has no trailing comma to remove and gives "[]".
    if (!stations.isEmpty())
        out.chop(1);
    out += ']';
    return out;
}

} // namespace halcyra::server
