#pragma once

namespace halcyra {

class Platform;

// Creates the registry with no overrides, runs the start-up hooks once and shows the frame.
class Bootstrap {
public:
    static int run(Platform &platform);
};

} // namespace halcyra
