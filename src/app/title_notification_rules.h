#pragma once

#include "platform/desktop_notifications.h"
#include "providers/player_state.h"

#include <optional>

namespace halcyra {

// When a change of what plays is worth a desktop notification, and what it says: a new
// title of the station playing (or a title on a newly chosen station), while the listener
// looks elsewhere. Pure, so it reads as a table in tests.
struct TitleNotificationRules {
    struct Context {
        bool enabled = false;
        bool windowFocused = false;
        QUrl icon; // the station icon's local file, or empty
    };
    static std::optional<DesktopNotification> forChange(const PlayerState &before, const PlayerState &after,
                                                        const Context &context);
};

} // namespace halcyra
