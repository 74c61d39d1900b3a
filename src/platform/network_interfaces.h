#pragma once

#include "ports.h"

namespace halcyra {

// IPv4 addresses of the interfaces that are up, loopback excluded, as Qt lists them.
class SystemNetworkInterfaces final : public NetworkInterfaces {
public:
    QList<InterfaceAddress> ipv4Addresses() const override;
};

} // namespace halcyra
