/*
 * Streams a multipart/form-data body from a QIODevice without holding all of it. Input is read in
 * 64 KiB chunks into one buffer, part heads are parsed from that buffer, and each part's body goes
 * to the sink the caller returns for that part. The body scan holds back the last
 * delimiter-length-minus-one bytes, so a delimiter split across chunks is still found. Limits on
 * head size, part count and boundary length bound the memory and work, and a malformed or
 * truncated body throws MultipartError.
 */
#include "recordings/multipart_reader.h"

#include <QByteArrayMatcher>
#include <QList>

namespace halcyra::server {

namespace {

constexpr qint64 chunkBytes = 64 * 1024;
constexpr qsizetype maxHeadBytes = 16 * 1024;
// The check comes before each head with a count starting at 0, so at most 32 parts are read and a
// 33rd throws.
constexpr qsizetype maxParts = 32;

// A cursor over the input that keeps at most a chunk and a delimiter in memory.
class Input {
public:
    explicit Input(QIODevice &in)
        : m_in(in)
    {
    }
    QByteArray &buffer() { return m_buffer; }
    // Reads another chunk; false at the end of the input.
    bool more()
    {
        const QByteArray chunk = m_in.read(chunkBytes);
        m_buffer += chunk;
        return !chunk.isEmpty();
    }

private:
    QIODevice &m_in;
    QByteArray m_buffer;
};

// Matches the parameter name case-insensitively and strips one pair of surrounding quotes, without
// unescaping anything inside. Items without '=', such as "form-data", are skipped, and an absent
// parameter gives an empty value.
QByteArray parameter(const QByteArray &header, const QByteArray &name)
{
    for (const QByteArray &piece : header.split(';')) {
        const QByteArray item = piece.trimmed();
        const qsizetype equals = item.indexOf('=');
        if (equals < 0 || item.first(equals).trimmed().toLower() != name)
            continue;
        QByteArray value = item.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

MultipartPart readPartHead(Input &input)
{
    qsizetype end = -1;
    while ((end = input.buffer().indexOf("\r\n\r\n")) < 0) {
        if (input.buffer().size() > maxHeadBytes)
            throw MultipartError("part head too large");
        if (!input.more())
            throw MultipartError("body ends inside a part head");
    }
    // The head may have arrived in the same read as far more data, so its position is checked as
    // well as the buffer's size.
    if (end > maxHeadBytes)
        throw MultipartError("part head too large");
    MultipartPart part;
    for (const QByteArray &line : input.buffer().first(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.first(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            part.name = parameter(value, "name");
            part.filename = parameter(value, "filename");
        } else if (name == "content-type") {
            part.contentType = value;
        }
    }
    // Removes the head and its blank line, so the buffer starts at the part's first body byte.
    input.buffer().remove(0, end + 4);
    return part;
}

// Passes the part's bytes to `sink` up to the next delimiter, which stays in the buffer.
void readPartBody(Input &input, const QByteArrayMatcher &delimiter, const PartSink &sink)
{
    // Example: boundary "xyz" makes the pattern "\r\n--xyz" 7 bytes long, so 6 bytes are held back
    // while scanning.
    const qsizetype keep = delimiter.pattern().size() - 1;
    for (;;) {
        QByteArray &buffer = input.buffer();
        const qsizetype at = delimiter.indexIn(buffer);
        if (at >= 0) {
            // The sink sees only non-empty runs; if it returns false, the upload stops.
            if (sink && at > 0 && !sink(buffer.constData(), at))
                throw MultipartError("part refused");
            buffer.remove(0, at);
            return;
        }
        const qsizetype safe = buffer.size() - keep;
        if (safe > 0) {
            if (sink && !sink(buffer.constData(), safe))
                throw MultipartError("part refused");
            buffer.remove(0, safe);
        }
        if (!input.more())
            throw MultipartError("body ends inside a part (truncated upload)");
    }
}

} // namespace

QByteArray multipartBoundary(const QByteArray &contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    if (type != "multipart/form-data")
        return {};
    const QByteArray boundary = parameter(contentType, "boundary");
    // A boundary over 200 bytes counts as absent, so readMultipart then throws "no boundary".
    return boundary.size() <= 200 ? boundary : QByteArray();
}

void readMultipart(QIODevice &in, const QByteArray &boundary,
                   const std::function<PartSink(const MultipartPart &)> &onPart)
{
    if (boundary.isEmpty())
        throw MultipartError("no boundary");
    Input input(in);
    // Every delimiter, the first included, is CRLF "--" boundary: the body is read as if a CRLF preceded it.
    input.buffer() = "\r\n";
    const QByteArrayMatcher delimiter("\r\n--" + boundary);
    // The preamble goes to no sink; with the seeded CRLF, a body that starts right at "--boundary"
    // has an empty preamble.
    readPartBody(input, delimiter, {}); // the preamble
    for (qsizetype parts = 0;; ++parts) {
        // The delimiter plus two bytes are needed to tell the closing "--" from a line break.
        while (input.buffer().size() < delimiter.pattern().size() + 2) {
            if (!input.more())
                throw MultipartError("body ends after a delimiter");
        }
        input.buffer().remove(0, delimiter.pattern().size());
        if (input.buffer().startsWith("--"))
            return; // the closing delimiter; an epilogue is ignored
        // Transport padding may follow a delimiter before its line break.
        for (qsizetype padding = 0; padding < 64; ++padding) {
            if (input.buffer().size() < 2 && !input.more())
                break;
            if (!input.buffer().startsWith(' ') && !input.buffer().startsWith('\t'))
                break;
            input.buffer().remove(0, 1);
        }
        // After at most 64 padding bytes, the delimiter line must end in CRLF, or the body is
        // rejected.
        if (!input.buffer().startsWith("\r\n"))
            throw MultipartError("malformed delimiter line");
        input.buffer().remove(0, 2);
        if (parts >= maxParts)
            throw MultipartError("too many parts");
        const MultipartPart part = readPartHead(input);
        // onPart may return an empty sink, in which case the part's bytes are read and dropped.
        readPartBody(input, delimiter, onPart(part));
    }
}

} // namespace halcyra::server
