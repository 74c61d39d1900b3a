#pragma once

#include <QLoggingCategory>
#include <QString>

// The app's own categories. Levels: "finer" is qCDebug, "fine" is qCInfo, warnings qCWarning.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

namespace halcyra {

// Fine-level lines are costly to build; check first.
inline bool isFineEnabled(const QLoggingCategory &category)
{
    return category.isInfoEnabled();
}

// Removes credentials from text that is about to be logged or reported:
// session=, access_token=, refresh_token=, code=, code_verifier= values and bearer tokens.
QString redactSecrets(QString text);

} // namespace halcyra
