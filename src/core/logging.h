#pragma once

#include <QLoggingCategory>
#include <QString>

// The app's own categories. Levels: "fine" and "finer" are qCDebug, off unless QT_LOGGING_RULES
// or --verbose turns them on (so nothing is formatted when nobody reads it); qCInfo is for
// the few lines a user running from a terminal wants; warnings are qCWarning. Every category
// is declared with QtInfoMsg as its default minimum.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

namespace halcyra {

// Fine-level lines are costly to build; check first.
inline bool isFineEnabled(const QLoggingCategory &category)
{
    return category.isDebugEnabled();
}

// Turns on the fine and finer lines of every category of ours (the --verbose flag).
void enableVerboseLogging();

// Removes credentials from text that is about to be logged or reported:
// session=, access_token=, refresh_token=, code=, code_verifier= values and bearer tokens.
QString redactSecrets(QString text);

} // namespace halcyra
