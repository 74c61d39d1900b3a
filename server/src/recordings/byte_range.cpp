/*
 * Reads a single bytes range from a Range header against a file's size. A malformed header gives
 * the whole file, a range starting at or past the end is unsatisfiable, and everything else is
 * clamped to the file.
 */
#include "recordings/byte_range.h"

namespace halcyra::server {

namespace {

std::optional<qint64> rangeNumber(const QByteArray &text)
{
    // At most 18 digits, so toLongLong cannot overflow qint64; signs and spaces are rejected.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

} // namespace

ByteRange ByteRange::parse(const QByteArray &header, qint64 size)
{
    // For a size of 0, last is -1, so the length is 0.
    const ByteRange whole{.kind = Kind::whole, .first = 0, .last = size - 1};
    const QByteArray value = header.trimmed();
    if (!value.toLower().startsWith("bytes=") || value.contains(','))
        return whole;
    const QByteArray spec = value.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return whole;
    const std::optional<qint64> from = rangeNumber(spec.first(dash).trimmed());
    const std::optional<qint64> to = rangeNumber(spec.mid(dash + 1).trimmed());
    const ByteRange unsatisfiable{.kind = Kind::unsatisfiable, .first = 0, .last = -1};
    if (!from) {
        if (!to || dash != 0)
            return whole; // not a valid range: ignored, as the standard asks
        if (*to == 0 || size == 0)
            return unsatisfiable;
        // Suffix form: "bytes=-500" on a 300-byte file gives first max(0, -200) = 0 and last 299.
        return {.kind = Kind::partial, .first = qMax<qint64>(0, size - *to), .last = size - 1};
    }
    if (to && *to < *from)
        return whole;
    if (*from >= size)
        return unsatisfiable;
    // An open or overlong end is clamped: "bytes=100-" or "bytes=100-9999" on 1000 bytes both give
    // 100–999.
    return {.kind = Kind::partial, .first = *from, .last = to ? qMin(*to, size - 1) : size - 1};
}

} // namespace halcyra::server
