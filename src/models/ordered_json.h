#pragma once

#include <QByteArray>
#include <QString>

namespace halcyra {

// Writes one JSON object with its keys in the order they are added. QJsonObject sorts its
// keys, but the service's records are written in a fixed order.
class OrderedJsonWriter {
public:
    OrderedJsonWriter &add(QStringView key, const QString &value);
    OrderedJsonWriter &add(QStringView key, qint64 value);
    // The compact JSON text of the object.
    QByteArray finish() const;

private:
    void addKey(QStringView key);
    QByteArray m_text;
};

// A JSON string literal (quotes included) for text.
QByteArray jsonString(QStringView text);

} // namespace halcyra
