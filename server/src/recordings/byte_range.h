#pragma once

#include <QByteArray>

#include <optional>

namespace halcyra::server {

// The part of a file a "Range" request header asks for.
struct ByteRange {
    enum class Kind { whole, partial, unsatisfiable };
    Kind kind = Kind::whole;
    qint64 first = 0; // inclusive
    qint64 last = -1; // inclusive
    qint64 length() const { return last - first + 1; }

    // `header` is the request's Range value (may be empty); `size` the file's.
    // Several ranges or a unit other than bytes are answered with the whole file.
    static ByteRange parse(const QByteArray &header, qint64 size);
};

} // namespace halcyra::server
