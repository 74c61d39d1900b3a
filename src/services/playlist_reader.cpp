/*
 * Reads an M3U or PLS station list into numbered rows. read refuses oversized, binary and markup
 * files, chooses PLS when the first non-empty line is "[playlist]" and M3U otherwise, and collects
 * the written entries. rowFor then checks each address, marks duplicates against the listener's
 * known keys and earlier rows, and adds the rest with a cleaned title. Entries past maximumEntries
 * are reported as one extra row.
 */
#include "playlist_reader.h"

#include "playlist_address.h"
#include "playlist_text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace halcyra::PlaylistReader {

namespace {
// One entry as written in the file, before any check.
struct WrittenEntry {
    QString address;
    QString title;
};

// M3U: one address a line; "#EXTINF:<length> <attributes>,<title>" names the next one.
QList<WrittenEntry> m3uEntries(const QStringList &lines)
{
    QList<WrittenEntry> entries;
    QString pendingTitle;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            if (line.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive))
                pendingTitle = PlaylistText::extinfTitle(line);
            continue;
        }
        // std::exchange clears the title, so it names only this address.
        entries.append({line, std::exchange(pendingTitle, QString())});
        // One entry past the limit is kept so read can tell that more followed.
        if (entries.size() > maximumEntries)
            break;
    }
    return entries;
}

// PLS: "FileN=", "TitleN=" under "[playlist]", in the order of N.
QList<WrittenEntry> plsEntries(const QStringList &lines)
{
    // The map orders by number: File10 written before File2 still comes after it.
    std::map<int, WrittenEntry> byNumber;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype equals = line.indexOf(u'=');
        // Lines without "=", or with nothing before it, are skipped.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        const bool isFile = key.startsWith(u"file");
        if (!isFile && !key.startsWith(u"title"))
            continue;
        bool ok = false;
        // "file" is 4 letters and "title" 5: "File12" gives 12, while a key such as "Filex" or
        // "NumberOfEntries" is skipped.
        const int number = key.mid(isFile ? 4 : 5).toInt(&ok);
        if (!ok || number < 0)
            continue;
        // New numbers stop after maximumEntries + 1, which bounds the map; lines for numbers
        // already seen still count.
        if (!byNumber.contains(number) && int(byNumber.size()) > maximumEntries)
            continue;
        WrittenEntry &entry = byNumber[number];
        QString &field = isFile ? entry.address : entry.title;
        if (field.isEmpty()) // the first of two lines for one number counts
            field = value;
    }
    QList<WrittenEntry> entries;
    for (const auto &[number, entry] : byNumber) {
        // A title with no file line makes no entry.
        if (!entry.address.isEmpty())
            entries.append(entry);
    }
    return entries;
}

PlaylistRow rowFor(int number, const WrittenEntry &written, const QSet<QString> &knownKeys, QSet<QString> &seenKeys)
{
    PlaylistRow row{.number = number, .address = PlaylistText::shownAddress(written.address)};
    const auto checked = PlaylistAddress::check(written.address);
    // A refused address keeps the row's default outcome and carries the reason.
    if (const QString *reason = std::get_if<QString>(&checked)) {
        row.reason = *reason;
        return row;
    }
    const QUrl address = std::get<QUrl>(checked);
    const QString key = PlaylistAddress::key(address);
    if (knownKeys.contains(key) || seenKeys.contains(key)) {
        row.outcome = PlaylistRow::Outcome::duplicate;
        // The listener's own stations take precedence in the reason.
        row.reason = knownKeys.contains(key) ? QStringLiteral("already one of your stations")
                                             : QStringLiteral("already earlier in this file");
        return row;
    }
    // Only added addresses are remembered, so the first copy in the file is the one added.
    seenKeys.insert(key);
    QString title = PlaylistText::cleanTitle(written.title, maximumTitleLength);
    // Without a title, the host names the station.
    row.entry = {.title = title.isEmpty() ? address.host() : title, .address = address};
    row.outcome = PlaylistRow::Outcome::added;
    return row;
}
} // namespace

PlaylistReading read(QByteArrayView bytes, const QSet<QString> &knownKeys)
{
    if (bytes.size() > maximumFileBytes)
        return {.error = QStringLiteral("The file is too large for a station list")};
    const auto text = PlaylistText::decode(bytes);
    if (!text)
        return {.error = QStringLiteral("The file is not a playlist: it holds binary data")};
    const QStringList lines = PlaylistText::lines(*text);
    const auto firstLine = std::find_if(lines.cbegin(), lines.cend(), [](const QString &l) { return !l.trimmed().isEmpty(); });
    // A leading "<" means XML or HTML markup.
    if (firstLine != lines.cend() && firstLine->trimmed().startsWith(u'<'))
        return {.error = QStringLiteral("The file is not an M3U or PLS playlist")};
    const bool pls = firstLine != lines.cend() && firstLine->trimmed().compare(u"[playlist]", Qt::CaseInsensitive) == 0;
    const QList<WrittenEntry> entries = pls ? plsEntries(lines) : m3uEntries(lines);

    PlaylistReading reading;
    QSet<QString> seenKeys;
    // Rows are numbered from 1 in entry order; in PLS that is the order of N, not N itself.
    for (int i = 0; i < std::min(int(entries.size()), maximumEntries); ++i)
        reading.rows.append(rowFor(i + 1, entries.at(i), knownKeys, seenKeys));
    if (entries.size() > maximumEntries) {
        reading.rows.append({.number = maximumEntries + 1,
                             .reason = QStringLiteral("the file has more than %1 entries; the rest were not read").arg(maximumEntries)});
    }
    // Refused and duplicate rows count, so the error is only for a file with no entries at all.
    if (reading.rows.isEmpty())
        reading.error = QStringLiteral("The playlist has no entries");
    return reading;
}

PlaylistReading readFile(const QString &path, const QSet<QString> &knownKeys)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {.error = QStringLiteral("The file does not exist")};
    if (!info.isFile())
        return {.error = QStringLiteral("Not a file")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {.error = QStringLiteral("The file could not be read: ") + file.errorString()};
    // Read one byte past the limit: a file that grows while it is read is still caught.
    const QByteArray bytes = file.read(maximumFileBytes + 1);
    return read(bytes, knownKeys);
}

} // namespace halcyra::PlaylistReader
