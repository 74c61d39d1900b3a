#pragma once

#include <QByteArray>
#include <QIODevice>

#include <functional>
#include <stdexcept>

namespace halcyra::server {

class MultipartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MultipartPart {
    QByteArray name;        // from Content-Disposition
    QByteArray filename;    // empty for a plain field
    QByteArray contentType;
};

// Where one part's bytes go; returns false to stop with an error (for example a size limit).
using PartSink = std::function<bool(const char *data, qsizetype size)>;

// The boundary of a "multipart/form-data; boundary=…" content type; empty when there is none.
QByteArray multipartBoundary(const QByteArray &contentType);

// Reads a multipart/form-data body from `in` in bounded chunks, so that a
// body of any size passes through a fixed amount of memory. `onPart` gives
// each part's sink, or an empty sink to skip the part. Throws MultipartError
// for a malformed or truncated body.
void readMultipart(QIODevice &in, const QByteArray &boundary,
                   const std::function<PartSink(const MultipartPart &)> &onPart);

} // namespace halcyra::server
