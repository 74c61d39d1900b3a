#pragma once

namespace halcyra {

// Milestones of a start, for the launch benchmark: each is logged once per process, at the fine
// level of "halcyra.startup" (QT_LOGGING_RULES="halcyra.startup.debug=true" shows them).
void markFirstListShown(int rows);

} // namespace halcyra
