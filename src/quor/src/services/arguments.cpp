/*
 * Gives the plain text of an action argument: numbers in decimal, strings as they are, and builds
 * a Python-style list of pairs for the fine log.
 */
#include "arguments.h"

#include <QStringList>

namespace quor {

QString argumentText(const ArgumentValue &value)
{
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    return std::get<QString>(value);
}

QString argumentsDebugText(const Arguments &arguments)
{
    QStringList pairs;
    for (const auto &argument : arguments) {
        // Strings are quoted and numbers are not, so the string "1" logs as '1' while the number 1
        // logs as 1.
        const QString value = std::holds_alternative<qint64>(argument.value)
            ? argumentText(argument.value)
            : u'\'' + std::get<QString>(argument.value) + u'\'';
        pairs << QStringLiteral("('") + argument.name + QStringLiteral("', ") + value + u')';
    }
    return u'[' + pairs.join(QStringLiteral(", ")) + u']';
}

} // namespace quor
