#pragma once

namespace halcyra {

class Platform;

// Creates the registry with no overrides, runs the start-up hooks once and shows the frame.
class Bootstrap {
public:
    static int run(Platform &platform);
    // Process-wide settings made before anything is shown: the en-US default locale, and
    // failures of detached work reported to the platform's crash reporter (if it has one).
    static void applyProcessDefaults(Platform &platform);
};

} // namespace halcyra
