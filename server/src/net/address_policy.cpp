#include "net/address_policy.h"

namespace halcyra::server {

namespace {

bool inV4(quint32 address, quint32 network, int prefix)
{
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (address & mask) == (network & mask);
}

bool publicV4(quint32 a)
{
    static const struct {
        quint32 network;
        int prefix;
    } blocked[] = {
        {0x00000000, 8},  // "this network", 0.0.0.0
        {0x0A000000, 8},  // private
        {0x64400000, 10}, // carrier-grade NAT
        {0x7F000000, 8},  // loopback
        {0xA9FE0000, 16}, // link-local (cloud metadata services live here)
        {0xAC100000, 12}, // private
        {0xC0000000, 24}, // IETF protocol assignments
        {0xC0A80000, 16}, // private
        {0xC6120000, 15}, // benchmarking
        {0xE0000000, 4},  // multicast
        {0xF0000000, 4},  // reserved, broadcast
    };
    for (const auto &range : blocked) {
        if (inV4(a, range.network, range.prefix))
            return false;
    }
    return true;
}

} // namespace

bool AddressPolicy::allows(const QHostAddress &address) const
{
    if (address.isNull())
        return false;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4); // IPv4-mapped IPv6 addresses count as their IPv4 address
    if (isV4) {
        if (inV4(v4, 0x7F000000, 8))
            return allowLoopback;
        return publicV4(v4);
    }
    if (address.isLoopback())
        return allowLoopback;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    const bool unspecified = address == QHostAddress(QHostAddress::AnyIPv6);
    const bool uniqueLocal = (bytes[0] & 0xFE) == 0xFC;              // fc00::/7
    const bool linkLocal = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80; // fe80::/10
    const bool siteLocal = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0xC0; // fec0::/10, deprecated
    const bool multicast = bytes[0] == 0xFF;
    // IPv4-compatible, NAT64 and 6to4 forms could carry an internal IPv4 address.
    const bool embedsV4 = (bytes[0] == 0x00 && bytes[1] == 0x64 && bytes[2] == 0xFF && bytes[3] == 0x9B)
        || (bytes[0] == 0x20 && bytes[1] == 0x02);
    bool v4Compatible = true; // ::a.b.c.d, the old IPv4-compatible form
    for (int i = 0; i < 12; ++i)
        v4Compatible = v4Compatible && bytes[i] == 0;
    const bool discard = bytes[0] == 0x01 && bytes[1] == 0x00 && bytes[2] == 0 && bytes[3] == 0; // 100::/64
    return !unspecified && !uniqueLocal && !linkLocal && !siteLocal && !multicast && !embedsV4 && !discard
        && !v4Compatible;
}

bool AddressPolicy::isFetchableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https") && url.userInfo().isEmpty();
}

} // namespace halcyra::server
