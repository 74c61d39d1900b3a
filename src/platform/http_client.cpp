/*
 * Header helpers over an ordered list of name/value pairs, matching names without regard to case.
 */
#include "http_client.h"

namespace halcyra {

// Returns the first match, or an empty value, which hasHeader() tells apart from a missing header.
QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool hasHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void setHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value)
{
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        // The first match keeps its place and spelling and takes the value, and later duplicates
        // are erased: [Accept: a, ACCEPT: b] set to c becomes [Accept: c]. With no match, the pair
        // is appended.
        if (it->first.compare(name, Qt::CaseInsensitive) == 0) {
            it->second = value;
            headers.erase(std::remove_if(it + 1, headers.end(),
                                         [&](const auto &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; }),
                          headers.end());
            return;
        }
    }
    headers.append({name, value});
}

} // namespace halcyra
