/*
 * Two filters rebuild a string one UTF-16 code unit at a time. filterIllegalXmlChars drops every
 * unit that isIllegalXmlUnit flags, including every surrogate. removeCharsInvalidInXml is looser:
 * it keeps well-formed surrogate pairs and drops only what XML 1.0 cannot carry.
 */
#include "illegal_xml.h"

namespace quor {

bool isIllegalXmlUnit(char16_t unit)
{
    return unit <= 0x08 || unit == 0x0B || unit == 0x0C || (unit >= 0x0E && unit <= 0x1F)
        || (unit >= 0x7F && unit <= 0x84) || (unit >= 0x86 && unit <= 0x9F)
        || (unit >= 0xD800 && unit <= 0xDFFF) || (unit >= 0xFDD0 && unit <= 0xFDDF)
        || unit == 0xFFFE || unit == 0xFFFF;
}

QString filterIllegalXmlChars(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!isIllegalXmlUnit(c.unicode()))
            kept.append(c);
    }
    return kept;
}

QString removeCharsInvalidInXml(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // A high surrogate followed by a low one is copied as a pair, and i skips past the low
        // half. A lone half of either kind falls through and is dropped below.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            kept.append(text.at(i));
            kept.append(text.at(++i));
            continue;
        }
        // Tab, line feed and carriage return are the only C0 controls kept. Unlike
        // isIllegalXmlUnit, this keeps DEL, the C1 controls and FDD0-FDDF.
        const bool control = unit < 0x20 && unit != 0x09 && unit != 0x0A && unit != 0x0D;
        if (control || QChar::isSurrogate(unit) || unit == 0xFFFE || unit == 0xFFFF)
            continue;
        kept.append(QChar(unit));
    }
    return kept;
}

} // namespace quor
