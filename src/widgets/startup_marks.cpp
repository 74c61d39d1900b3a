/*
 * Logs the first non-empty list once per process; lists with no rows before it do not use up the
 * mark.
 */
#include "startup_marks.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "halcyra.startup", QtInfoMsg)

namespace halcyra {

void markFirstListShown(int rows)
{
    static bool marked = false;
    if (marked || rows <= 0)
        return;
    marked = true;
    qCDebug(lcStartup, "first list shown: %d rows", rows);
}

} // namespace halcyra
