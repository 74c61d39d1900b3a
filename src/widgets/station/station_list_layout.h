#pragma once

#include <QString>

namespace halcyra {

// Which parts of a station list view are shown for one state of its list.
struct StationListLayout {
    bool progressOnly = false; // nothing yet: a centred progress indicator
    bool reloadBar = false;    // a value is shown while a new one loads: the thin bar moves
    bool showMessage = false;  // centred text instead of rows
    QString message;

    bool operator==(const StationListLayout &) const = default;
};

// hasValue: a list was received (possibly being reloaded); errorText: the failure's text form
// when the last load failed.
StationListLayout stationListLayout(bool hasValue, bool loading, bool hasError, const QString &errorText, int count);

} // namespace halcyra
