/*
 * Defines the app's two logging categories with info as their default minimum, a switch that turns
 * on debug output for the halcyra and quor prefixes, and a scrubber that blanks credential values
 * in text before it is logged.
 */
#include "logging.h"

#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcApp, "halcyra.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNetwork, "halcyra.network", QtInfoMsg)

namespace halcyra {

void enableVerboseLogging()
{
    QLoggingCategory::setFilterRules(QStringLiteral("halcyra.*.debug=true\nquor.*.debug=true"));
}

QString redactSecrets(QString text)
{
    static const QRegularExpression queryValue(
        QStringLiteral(R"re(((?:^|[^A-Za-z0-9_])(?:session|access_token|refresh_token|id_token|code|code_verifier|token)=)[^&\s"';#]*)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral(R"re((Bearer\s+)[A-Za-z0-9\-._~+/=]+)re"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jsonToken(
        QStringLiteral(R"re(("(?:access_token|refresh_token|id_token|session|code_verifier)"\s*:\s*")[^"]*)re"),
        QRegularExpression::CaseInsensitiveOption);
    // Each pattern keeps its first group (the key name or the Bearer prefix) and replaces only the
    // value, so ?code=abc&x=1 becomes ?code=<redacted>&x=1.
    text.replace(queryValue, QStringLiteral("\\1<redacted>"));
    text.replace(bearer, QStringLiteral("\\1<redacted>"));
    text.replace(jsonToken, QStringLiteral("\\1<redacted>"));
    return text;
}

} // namespace halcyra
