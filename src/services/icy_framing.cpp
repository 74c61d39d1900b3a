/*
 * Turns the icy-metaint header into a number and a metadata block into its StreamTitle, and joins
 * these to the header's framing parser: IcyTitleExtractor passes bytes to its IcyFramingParser,
 * parses each block it completes and keeps the last title, so a repeated one is not given again.
 */
#include "icy_framing.h"

#include "core/errors.h"

#include <QRegularExpression>

namespace halcyra {

qint64 parseIcyMetaint(const QByteArray &value)
{
    bool ok = false;
    const qint64 metaint = value.trimmed().toLongLong(&ok);
    if (!ok || metaint <= 0)
        throw FormatError(QStringLiteral("Invalid icy-metaint: ") + QString::fromLatin1(value.left(40)));
    return metaint;
}

std::optional<QString> parseIcyTitle(QByteArrayView block)
{
    qsizetype end = block.size();
    // A block of nothing but zero padding has no title.
    while (end > 0 && block[end - 1] == '\0')
        --end;
    if (end == 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(block.first(end));
    // '.' stops at line ends, so a title never spans lines.
    static const QRegularExpression field(QStringLiteral("StreamTitle='(.*?)';"));
    const QRegularExpressionMatch match = field.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QStringList IcyTitleExtractor::feed(QByteArrayView bytes)
{
    QStringList titles;
    m_parser.feed(bytes, [&](QByteArrayView block) {
        std::optional<QString> title = parseIcyTitle(block);
        // Blocks titled A, A, B, A give A, B, A.
        if (title && title != m_lastTitle) {
            m_lastTitle = title;
            titles.append(*title);
        }
    });
    return titles;
}

} // namespace halcyra
