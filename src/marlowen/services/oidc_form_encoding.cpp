/*
 * Builds and parses application/x-www-form-urlencoded bodies and queries for the sign-in flow, and
 * draws random base64url strings for its state and PKCE verifier. Encoding walks the UTF-8 bytes
 * of each key and value; decoding splits on "&" and on the first "=", then turns "+" into a space
 * before percent-decoding.
 */
#include "oidc_form_encoding.h"

#include <QRandomGenerator>

namespace halcyra {

namespace {

bool keptAsIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
        || c == '.' || c == '_';
}

void appendEncoded(QByteArray &out, const QString &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte outside the kept set becomes "%" and two uppercase hex digits: "é" is UTF-8 C3
        // A9 and comes out as "%C3%A9", and "a b" as "a+b".
        if (keptAsIs(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0x0F]);
        }
    }
}

QString decodeComponent(QByteArrayView component)
{
    QByteArray bytes = component.toByteArray();
    // "+" is replaced before percent-decoding so that an encoded "%2B" survives as a literal "+"
    // instead of turning into a space.
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

} // namespace

QByteArray formEncode(const FormFields &fields)
{
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty())
            out.append('&');
        appendEncoded(out, key);
        out.append('=');
        appendEncoded(out, value);
    }
    return out;
}

FormFields formDecode(QByteArrayView encoded)
{
    FormFields fields;
    for (const QByteArray &pair : encoded.toByteArray().split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" splits, so "k=a=b" gives the value "a=b"; empty pieces from "&&" were
        // skipped above.
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({decodeComponent(pair), QString()});
        else
            fields.append({decodeComponent(pair.left(equals)), decodeComponent(pair.mid(equals + 1))});
    }
    return fields;
}

std::optional<QString> formValue(const FormFields &fields, const QString &key)
{
    for (const auto &[fieldKey, value] : fields) {
        if (fieldKey == key)
            return value;
    }
    return std::nullopt;
}

QString randomBase64Url(int byteCount)
{
    // Whole words are drawn, rounded up, so a count that is not a multiple of 4 is covered.
    QList<quint32> words((qMax(byteCount, 0) + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Only byteCount of the drawn bytes are kept: 16 bytes take 4 words and give 22 characters, 32
    // give 43, and a negative count gives an empty string.
    const QByteArray bytes(reinterpret_cast<const char *>(words.constData()), qMax(byteCount, 0));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace halcyra
