/*
 * Writes JSON text by hand so that keys keep their insertion order. jsonString copies runs of
 * plain characters as UTF-8 and breaks a run only to write an escape. OrderedJsonWriter builds the
 * object text key by key and closes it only in finish.
 */
#include "ordered_json.h"

namespace halcyra {

namespace {
void appendEscape(QByteArray &out, char16_t unit)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(unit >> shift) & 0xf];
}
} // namespace

QByteArray jsonString(QStringView text)
{
    QByteArray out;
    // This is only a starting size: escapes and multibyte UTF-8 can make the result longer.
    out.reserve(text.size() + 2);
    out += '"';
    qsizetype runStart = 0; // characters written as UTF-8 in one go
    const auto flush = [&](qsizetype end) {
        out += text.mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char *escape = nullptr;
        switch (c) {
        case u'"': escape = "\\\""; break;
        case u'\\': escape = "\\\\"; break;
        case u'\b': escape = "\\b"; break;
        case u'\f': escape = "\\f"; break;
        case u'\n': escape = "\\n"; break;
        case u'\r': escape = "\\r"; break;
        case u'\t': escape = "\\t"; break;
        default: break;
        }
        const bool pairedHigh = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pairedHigh) {
            // Together with the loop's own step, this moves past the low surrogate too.
            ++i; // the pair stays in the UTF-8 run
            continue;
        }
        // A lone surrogate has no UTF-8 form; escaping it keeps the text intact.
        if (!escape && c >= 0x20 && !QChar::isSurrogate(c))
            continue;
        flush(i);
        if (escape)
            out += escape;
        else
            appendEscape(out, c);
        // Example: for a"b, "a" is flushed, \" is written, and the run restarts at the b.
        runStart = i + 1;
    }
    flush(text.size());
    out += '"';
    return out;
}

void OrderedJsonWriter::addKey(QStringView key)
{
    // The first key opens the object; every later key is preceded by a comma.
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
    // finish leaves m_text untouched. For example, add("a", "x").add("n", 5) gives {"a":"x","n":5}
    // on each call, and an object with no keys gives {}.
    return m_text.isEmpty() ? QByteArray("{}") : m_text + '}';
}

} // namespace halcyra
