/*
 * Turns playlist bytes into text and tidies the titles and addresses taken from it. decode picks
 * UTF-16 by its byte order mark, otherwise UTF-8 with a Latin-1 fallback, and then refuses text
 * that looks binary. lines splits the result into lines. extinfTitle and cleanTitle reduce a title
 * to one bounded line, and shownAddress reuses that cleaning for addresses.
 */
#include "playlist_text.h"

#include <QStringDecoder>

namespace halcyra::PlaylistText {

namespace {
constexpr int shownAddressLength = 200;

bool isControl(QChar c)
{
    // Line and paragraph separators are not in the control category but still break a line, so
    // they count here too.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

QString cut(QString text, int maximumLength)
{
    if (text.size() <= maximumLength)
        return text;
    qsizetype end = maximumLength;
    // Cutting at 5 when index 4 holds a high surrogate keeps only 4 characters, so no lone half of
    // a pair is left.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    text.truncate(end);
    return text;
}
} // namespace

std::optional<QString> decode(QByteArrayView bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = utf16.decode(bytes.sliced(2));
        if (utf16.hasError())
            return std::nullopt;
    } else {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        // Latin-1 maps every byte to a character, so this fallback cannot fail.
        if (utf8.hasError())
            text = QString::fromLatin1(bytes.data(), bytes.size());
    }
    // Text files hold no NUL and few other control characters; images and archives hold many.
    qsizetype controls = 0;
    for (const QChar c : std::as_const(text)) {
        if (c.isNull())
            return std::nullopt;
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\r' && c != u'\t')
            ++controls;
    }
    // Both bounds must pass: 9 controls in 1000 characters (900 is not above 1000) are kept, while
    // 11 (1100 > 1000) refuse the text.
    if (controls > 8 && controls * 100 > text.size())
        return std::nullopt;
    return text;
}

QStringList lines(const QString &text)
{
    QString normal = text;
    // CRLF is folded first; otherwise "a\r\nb" would give an empty line between a and b.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    return normal.split(u'\n');
}

QString extinfTitle(const QString &line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A quote toggles the state, so the comma in tvg-name="a,b" is skipped; with no comma
        // outside quotes the title is empty.
        if (line.at(i) == u'"')
            quoted = !quoted;
        else if (line.at(i) == u',' && !quoted)
            return line.mid(i + 1);
    }
    return {};
}

QString cleanTitle(const QString &title, int maximumLength)
{
    QString line;
    line.reserve(title.size());
    for (const QChar c : title)
        line.append(isControl(c) ? QChar(u' ') : c);
    return cut(line.simplified(), maximumLength);
}

QString shownAddress(const QString &written)
{
    return cleanTitle(written, shownAddressLength);
}

} // namespace halcyra::PlaylistText
