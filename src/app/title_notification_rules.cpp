/*
 * Decides, from the player state before and after a change, whether the stream title deserves a
 * desktop notification, and builds it with the title as summary and the station name as body.
 */
#include "title_notification_rules.h"

namespace halcyra {

namespace {
QString notifiedTitle(const PlayerState &state)
{
    return state.streamTitle.value_or(QString()).trimmed();
}
QString notifiedStationId(const PlayerState &state)
{
    return state.station ? state.station->stationuuid : QString();
}
} // namespace

std::optional<DesktopNotification> TitleNotificationRules::forChange(const PlayerState &before, const PlayerState &after,
                                                                     const Context &context)
{
    // Suppressed when disabled, when the window has focus, without a station, or when stopped.
    if (!context.enabled || context.windowFocused || !after.station || after.status == PlayStatus::stopped)
        return std::nullopt;
    const QString title = notifiedTitle(after);
    if (title.isEmpty())
        return std::nullopt;
    // Example: the same trimmed title on the same station uuid is a repeat, while the same title
    // on a different station still notifies.
    if (title == notifiedTitle(before) && notifiedStationId(after) == notifiedStationId(before))
        return std::nullopt;
    return DesktopNotification{.summary = title, .body = after.station->name, .icon = context.icon};
}

} // namespace halcyra
