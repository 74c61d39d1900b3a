#pragma once

#include "quor/src/services/arguments.h"

#include <chrono>
#include <optional>

namespace quor {

// A response cache keyed by a command's positional and named arguments.
class BaseCache {
public:
    virtual ~BaseCache() = default;

    virtual std::optional<Response> get(const QList<ArgumentValue> &args, const Arguments &kwargs) = 0;
    virtual void put(const Response &value, const QList<ArgumentValue> &args, const Arguments &kwargs,
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt) = 0;

    // Kept for the cache's interface; nothing switches caching off.
    bool enabled = true;
};

} // namespace quor
