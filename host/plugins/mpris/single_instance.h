#pragma once

#include <QUrl>

#include <optional>

namespace halcyra::host {

// A second start of the program hands over to the one already running, over the session
// bus: that window comes to the front and plays the address given, if any. True when the
// running one took it (this start then ends); false when none runs or it did not answer,
// and this start goes on by itself.
bool handOverToRunningInstance(const std::optional<QUrl> &playUrl);

} // namespace halcyra::host
