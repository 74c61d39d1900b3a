/*
 * Maps one load state of a list to the parts its view shows. Before any list it shows an error
 * message or a progress indicator; after one it shows rows, a reload bar while loading, and a
 * message when the list is empty.
 */
#include "station_list_layout.h"

namespace halcyra {

StationListLayout stationListLayout(bool hasValue, bool loading, bool hasError, const QString &errorText, int count)
{
    if (!hasValue && hasError)
        return {.showMessage = true, .message = QStringLiteral("Error: ") + errorText};
    if (!hasValue)
        return {.progressOnly = true};
    StationListLayout layout{.reloadBar = loading};
    // An empty list reads as a search while loading and as no result otherwise: count 0 with
    // loading true gives "Searching…" with the reload bar shown.
    if (count == 0) {
        layout.showMessage = true;
        layout.message = loading ? QStringLiteral("Searching\u2026") : QStringLiteral("No stations found");
    }
    return layout;
}

} // namespace halcyra
