/*
 * Builds reply heads with Beast's message and serializer over an empty body, so only the status
 * line and fields are produced. serializeReplyHead drops unfit names and values. It adds
 * Content-Length only to a complete reply whose status allows a body, and it keeps the connection
 * open only for replies that are not streamed. The body itself is written separately by the
 * caller.
 */
#include "http/response_writer.h"

#include "http/header_values.h"

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/serializer.hpp>

namespace halcyra::server {

namespace http = boost::beast::http;

namespace {

boost::beast::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray serialize(http::response<http::empty_body> &head)
{
    QByteArray out;
    http::response_serializer<http::empty_body> serializer(head);
    boost::beast::error_code ec;
    // Each next call hands out buffers that are copied and then consumed. On an error the bytes
    // gathered so far are returned.
    while (!serializer.is_done()) {
        std::size_t used = 0;
        serializer.next(ec, [&](boost::beast::error_code &, const auto &buffers) {
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                out.append(static_cast<const char *>(buffer.data()), static_cast<qsizetype>(buffer.size()));
                used += buffer.size();
            }
        });
        if (ec)
            break;
        serializer.consume(used);
    }
    return out;
}

} // namespace

QByteArray serializeReplyHead(const Reply &reply, int httpVersion, bool keepAlive)
{
    // The status is cast straight to Beast's enum, so any integer code is written as given.
    http::response<http::empty_body> head{static_cast<http::status>(reply.status), static_cast<unsigned>(httpVersion)};
    // Values may carry outside text (a stored content type, a station's name): one that would
    // split the head is left out rather than written.
    if (!reply.contentType.isEmpty() && isHeaderValue(reply.contentType))
        head.set(http::field::content_type, view(reply.contentType));
    for (const auto &[name, value] : reply.headers) {
        if (isHeaderName(name) && isHeaderValue(value))
            head.insert(view(name), view(value));
    }
    // 1xx, 204 and 304 replies carry no body, so they get no Content-Length.
    const bool bodyAllowed = reply.status >= 200 && reply.status != 204 && reply.status != 304;
    if (!reply.stream && bodyAllowed)
        head.set(http::field::content_length, std::to_string(reply.body.size()));
    // A streamed reply has no length, so its end can only be marked by closing the connection.
    head.keep_alive(keepAlive && !reply.stream);
    return serialize(head);
}

QByteArray serializeContinue(int httpVersion)
{
    http::response<http::empty_body> head{http::status::continue_, static_cast<unsigned>(httpVersion)};
    return serialize(head);
}

} // namespace halcyra::server
