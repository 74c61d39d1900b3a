#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <variant>

namespace quor {

// An action argument's value is sent in its plain text form.
using ArgumentValue = std::variant<qint64, QString>;

struct Argument {
    QString name;
    ArgumentValue value;
};

// Arguments keep the caller's order: speakers expect them as the service description lists them.
using Arguments = QList<Argument>;

// The AVTransport and RenderingControl instance every action names: the renderer's only one.
inline Argument instanceId()
{
    return {QStringLiteral("InstanceID"), qint64(0)};
}

// Output arguments of an answer, by local name.
using Response = QMap<QString, QString>;

QString argumentText(const ArgumentValue &value);
// For the fine log: [('InstanceID', 0), ('Speed', 1)]
QString argumentsDebugText(const Arguments &arguments);

} // namespace quor
