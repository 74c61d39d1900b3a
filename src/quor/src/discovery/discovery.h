#pragma once

#include "quor/src/utils/ordered_set.h"

#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

namespace halcyra {
class NetworkInterfaces;
}

namespace quor {

class Quor;

using Zones = OrderedSet<Quor *>;

// Finds the speakers of the household whose speaker answers an SSDP search first, listening
// 5 seconds. Nothing (never an error) when no interface, socket or speaker is there.
QCoro::Task<std::optional<Zones>> discover(const halcyra::NetworkInterfaces &interfaces);

struct ScanOptions {
    int minNetmask = 24;          // prefix length of the subnets of the attached addresses
    bool multiHousehold = false;  // every household found instead of the first
    std::optional<QStringList> networksToScan; // "10.0.0.0/24" entries replacing those subnets
};

// Probes every address of the local private subnets (or of networksToScan) on the speaker
// port with up to maxTasks concurrent tasks, each connection attempt limited to probeTimeout
// seconds. Nothing when no speaker is found; errors reading the zones reach the caller.
QCoro::Task<std::optional<Zones>> scanNetwork(const halcyra::NetworkInterfaces &interfaces, int maxTasks,
                                              double probeTimeout, ScanOptions options = {});

} // namespace quor
