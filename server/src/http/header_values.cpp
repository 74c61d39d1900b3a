/*
 * Checks that header names, header values and media-type strings hold only what may stand in an
 * HTTP head. Names, and the type, subtype and parameter names of a media type, share one token
 * test. Parameter values may also be quoted strings. Header values only have control characters
 * other than tab refused, so an empty value and bytes from 0x80 up pass.
 */
#include "http/header_values.h"

#include <QList>

#include <string>

namespace halcyra::server {

namespace {

// Letters, digits and the listed punctuation marks count as token characters; a NUL byte never
// does.
bool isHttpTokenCharacter(char c)
{
    static constexpr char punctuation[] = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c != '\0' && std::char_traits<char>::find(punctuation, sizeof punctuation - 1, c) != nullptr);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isHttpTokenCharacter(c))
            return false;
    }
    return true;
}

// A parameter value: a token, or a quoted string of visible characters with \-escapes.
bool isParameterValue(QByteArrayView text)
{
    if (!text.startsWith('"'))
        return isToken(text);
    if (text.size() < 2 || !text.endsWith('"'))
        return false;
    // The loop covers only the bytes between the two quotes; a backslash skips the byte after it,
    // so an escaped quote does not end the string.
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text.at(i));
        if (c == '\\')
            ++i;
        else if (c == '"' || (c < 0x20 && c != '\t') || c == 0x7F)
            return false;
    }
    return true;
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

} // namespace

bool isHeaderName(const QByteArray &name)
{
    return isToken(name);
}

bool isHeaderValue(const QByteArray &value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return false;
    }
    return true;
}

bool isMediaType(const QString &text)
{
    // Anything above 0x7E is refused before the Latin-1 conversion, so no non-ASCII character can
    // turn into a byte that the later checks accept.
    for (const QChar c : text) {
        if (c.unicode() > 0x7E)
            return false;
    }
    const QByteArray bytes = text.toLatin1();
    const QList<QByteArray> parts = bytes.split(';'); // a quoted ';' is refused: rare, and not needed here
    // For "text/plain; charset=utf-8" the essence "text/plain" splits at the slash into two
    // tokens, and the one parameter trims to "charset=utf-8". An empty text, or a trailing ';',
    // leaves a piece with no '/' or '=' and is refused.
    const QByteArrayView essence = trimmed(parts.first());
    const qsizetype slash = essence.indexOf('/');
    if (slash < 0 || !isToken(essence.first(slash)) || !isToken(essence.sliced(slash + 1)))
        return false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArrayView parameter = trimmed(parts.at(i));
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || !isToken(parameter.first(equals)) || !isParameterValue(parameter.sliced(equals + 1)))
            return false;
    }
    return true;
}

} // namespace halcyra::server
