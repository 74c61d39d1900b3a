/*
 * Derives a recording's file name from the station name, the title, a millisecond timestamp and
 * the codec. sanitize reduces each text to lower-case ASCII letters, digits, "_" and "-". fileName
 * joins the cut parts with "_" and adds the extension that fileExtension chooses. withSuffix
 * inserts a number before the extension.
 */
#include "recording_file_name.h"

namespace halcyra::RecordingFileName {

namespace {

// The characters that ECMAScript's \s matches.
bool isEcmaScriptSpace(char16_t c)
{
    switch (c) {
    case u'\t': case u'\n': case u'\v': case u'\f': case u'\r': case u' ':
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isFileNameWordCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

// Station names are short; titles get most of the room. Both parts are plain ASCII here.
constexpr qsizetype maxStationNamePart = 60;
constexpr qsizetype maxTitleNamePart = 150;

} // namespace

QString sanitize(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool inSpace = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (isEcmaScriptSpace(c)) {
            if (!inSpace)
                result.append(u'_');
            inSpace = true;
        } else if (isFileNameWordCharacter(c)) {
            // Trace: "Jazz FM 91.1" gives "jazz_fm_911"; the dot is dropped, and so are letters
            // outside ASCII such as "é".
            result.append(QChar(c).toLower());
            inSpace = false;
        }
        // A removed character leaves a run of whitespace unbroken: "a ! b" gives "a_b".
    }
    return result;
}

QString fileExtension(const QString &codec)
{
    const QString lower = codec.toLower();
    static const std::pair<const char16_t *, const char16_t *> rules[] = {
        {u"aac", u"aac"}, {u"mp4", u"aac"}, {u"ogg", u"ogg"}, {u"vorbis", u"ogg"},
        {u"opus", u"ogg"}, {u"flac", u"flac"}, {u"wma", u"wma"},
    };
    // Rules are tried in order and the first contained text wins, so "audio/ogg; codecs=opus"
    // gives ogg, and an empty or unknown codec gives mp3.
    for (const auto &[contains, extension] : rules) {
        if (lower.contains(QStringView(contains)))
            return QString::fromUtf16(extension);
    }
    return QStringLiteral("mp3");
}

QString fileName(const QString &stationName, const QString &title, qint64 epochMs, const QString &codec)
{
    // The cut is made after sanitising, so it counts only ASCII characters; e.g. "Jazz FM", "Blue
    // Train", 12345, "MP3" gives "jazz_fm_blue_train_12345.mp3".
    return sanitize(stationName).left(maxStationNamePart) + u'_' + sanitize(title).left(maxTitleNamePart) + u'_'
        + QString::number(epochMs) + u'.' + fileExtension(codec);
}

QString withSuffix(const QString &fileName, int n)
{
    // The last dot marks the extension, so ("a_b_1.mp3", 2) gives "a_b_1-2.mp3"; a name without a
    // dot gets the suffix at its end.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString suffix = u'-' + QString::number(n);
    if (dot < 0)
        return fileName + suffix;
    return fileName.left(dot) + suffix + fileName.mid(dot);
}

} // namespace halcyra::RecordingFileName
