/*
 * Adapts Beast's push parser to ApiRequest. Callbacks fill in the method, the split target and the
 * lower-cased headers as the head is parsed. When the head ends, the plan callback picks a sink
 * and a body limit. Beast then hands body or chunk data to store, which writes it into that sink.
 * The constructor's body limit applies only until the plan replaces it.
 */
#include "http/request_parser.h"

#include <boost/beast/http/error.hpp>

namespace halcyra::server {

namespace http = boost::beast::http;

namespace {

QByteArray bytes(boost::beast::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool splitTarget(const QByteArray &target, ApiRequest &request, QString *encodedPath)
{
    // Absolute-form and "*" targets are refused, and on_request_impl reports them as bad_target.
    if (!target.startsWith('/'))
        return false;
    const qsizetype mark = target.indexOf('?');
    // The query is cut off first, and each segment is decoded only after splitting. So "/a/b%2Fc"
    // gives the segments "a" and "b/c" while the path is "/a/b/c". Empty segments from "//" or a
    // trailing "/" are dropped.
    const QByteArray path = mark < 0 ? target : target.first(mark);
    request.path = QUrl::fromPercentEncoding(path);
    request.segments.clear();
    for (const QByteArray &segment : path.split('/')) {
        if (!segment.isEmpty())
            request.segments << QUrl::fromPercentEncoding(segment);
    }
    request.query = QUrlQuery(mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1)));
    if (encodedPath)
        *encodedPath = QString::fromLatin1(path);
    return true;
}

RequestParser::RequestParser(qint64 maxHeadBytes, qint64 absoluteMaxBodyBytes, PlanBody planBody)
    : m_planBody(std::move(planBody))
{
    // Until the head has been planned, the body limit is the absolute ceiling passed in.
    header_limit(static_cast<std::uint32_t>(maxHeadBytes));
    body_limit(boost::optional<std::uint64_t>(static_cast<std::uint64_t>(absoluteMaxBodyBytes)));
}

void RequestParser::on_request_impl(http::verb, string_view methodText, string_view target, int version,
                                    error_code &ec)
{
    m_request.method = bytes(methodText);
    m_version = version;
    if (!splitTarget(bytes(target), m_request, &m_request.encodedPath))
        ec = http::error::bad_target;
}

void RequestParser::on_response_impl(int, string_view, int, error_code &ec)
{
    ec = http::error::bad_method; // never called for a request parser
}

void RequestParser::on_field_impl(http::field, string_view name, string_view value, error_code &)
{
    const QByteArray key = bytes(name).toLower();
    // Recorded so that the caller can send 100 Continue once the head is accepted.
    if (key == "expect" && bytes(value).trimmed().toLower() == "100-continue")
        m_expectsContinue = true;
    m_request.headers.insert(key, bytes(value));
}

void RequestParser::on_header_impl(error_code &ec)
{
    const BodyPlan plan = m_planBody(m_request);
    m_sink = plan.sink;
    const boost::optional<std::uint64_t> length = content_length();
    // A declared length above the plan's limit fails before any body byte is stored.
    if (length && *length > static_cast<std::uint64_t>(plan.maxBodyBytes)) {
        ec = http::error::body_limit;
        return;
    }
    // A chunked body counts down from this as it arrives.
    body_limit(boost::optional<std::uint64_t>(static_cast<std::uint64_t>(plan.maxBodyBytes)));
}

std::size_t RequestParser::on_body_impl(string_view body, error_code &ec)
{
    return store(body, ec);
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code &ec)
{
    return store(body, ec);
}

std::size_t RequestParser::store(string_view body, error_code &ec)
{
    if (body.empty())
        return 0;
    // No sink means no body is allowed, so any non-empty body is an error.
    if (!m_sink) {
        ec = http::error::body_limit;
        return 0;
    }
    if (!m_sink->write(body.data(), static_cast<qsizetype>(body.size()))) {
        // A sink failure uses the same error code as an oversize body. The flag lets the caller
        // tell the two apart.
        m_sinkFailed = true;
        ec = http::error::body_limit;
        return 0;
    }
    m_request.bodyBytes += static_cast<qint64>(body.size());
    // Returning the full size tells Beast that all of these bytes were consumed.
    return body.size();
}

} // namespace halcyra::server
