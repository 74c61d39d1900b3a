#pragma once

#include "http/api_request.h"
#include "http/body_sink.h"

#include <boost/beast/http/basic_parser.hpp>

#include <functional>

namespace halcyra::server {

// One request read with Beast's HTTP/1.1 parser: the head is copied into an
// ApiRequest, the body goes to the sink chosen once the head is complete, and
// the body limit of that choice is enforced while the bytes arrive.
class RequestParser : public boost::beast::http::basic_parser<true> {
public:
    struct BodyPlan {
        qint64 maxBodyBytes = 0;
        BodySink *sink = nullptr; // may be null when no body is allowed
    };
    // Called once the head is complete; decides where the body goes.
    using PlanBody = std::function<BodyPlan(const ApiRequest &head)>;

    RequestParser(qint64 maxHeadBytes, qint64 absoluteMaxBodyBytes, PlanBody planBody);

    ApiRequest &request() { return m_request; }
    int httpVersion() const { return m_version; }
    bool expectsContinue() const { return m_expectsContinue; }
    bool sinkFailed() const { return m_sinkFailed; }
    // Where the body goes when the plan left it open until the head was checked.
    void setSink(BodySink *sink) { m_sink = sink; }

private:
    using string_view = boost::beast::string_view;
    using error_code = boost::beast::error_code;

    void on_request_impl(boost::beast::http::verb method, string_view methodText, string_view target, int version,
                         error_code &ec) override;
    void on_response_impl(int, string_view, int, error_code &ec) override;
    void on_field_impl(boost::beast::http::field, string_view name, string_view value, error_code &ec) override;
    void on_header_impl(error_code &ec) override;
    void on_body_init_impl(const boost::optional<std::uint64_t> &, error_code &) override {}
    std::size_t on_body_impl(string_view body, error_code &ec) override;
    void on_chunk_header_impl(std::uint64_t, string_view, error_code &) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code &ec) override;
    void on_finish_impl(error_code &) override {}

    std::size_t store(string_view body, error_code &ec);

    PlanBody m_planBody;
    ApiRequest m_request;
    BodySink *m_sink = nullptr;
    int m_version = 11;
    bool m_expectsContinue = false;
    bool m_sinkFailed = false;
};

// Splits an origin-form target ("/a/b%2Fc?x=1") into the request's path,
// segments (each percent-decoded on its own) and query. False when it is not one.
bool splitTarget(const QByteArray &target, ApiRequest &request, QString *encodedPath);

} // namespace halcyra::server
