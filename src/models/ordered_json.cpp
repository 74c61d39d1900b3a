#include "ordered_json.h"

namespace halcyra {

QByteArray jsonString(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

void OrderedJsonWriter::addKey(QStringView key)
{
    m_text += m_text.isEmpty() ? '{' : ',';
    m_text += jsonString(key);
    m_text += ':';
}

OrderedJsonWriter &OrderedJsonWriter::add(QStringView key, const QString &value)
{
    addKey(key);
    m_text += jsonString(value);
    return *this;
}

OrderedJsonWriter &OrderedJsonWriter::add(QStringView key, qint64 value)
{
    addKey(key);
    m_text += QByteArray::number(value);
    return *this;
}

QByteArray OrderedJsonWriter::finish() const
{
    return m_text.isEmpty() ? QByteArray("{}") : m_text + '}';
}

} // namespace halcyra
