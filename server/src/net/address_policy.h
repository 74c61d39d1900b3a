#pragma once

#include <QHostAddress>
#include <QUrl>

namespace halcyra::server {

// Which addresses the service may fetch from on a user's behalf (feeds, station
// websites): public unicast only, so that a user cannot make it reach the
// machine itself or the private network behind it.
struct AddressPolicy {
    bool allowLoopback = false; // tests and local demos serve their feeds on 127.0.0.1

    bool allows(const QHostAddress &address) const;
    // http or https with a host; the port and path are free.
    static bool isFetchableUrl(const QUrl &url);
};

} // namespace halcyra::server
