/*
 * Keeps the recordings waiting for upload as a list in memory, mirrored to a JSON array file at
 * the list path. The constructor loads the file once, and add and remove edit the list and rewrite
 * the whole file through QSaveFile, so a failed write leaves the previous file in place. Ids stay
 * unique: add drops any entry with the same id first, and read keeps only the first entry of an id
 * and skips entries without a file path. A file that cannot be parsed is renamed aside with an
 * ".unreadable" suffix instead of being overwritten.
 */
#include "recordings_library_pending.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace halcyra {

namespace {
// Far above any real list; a larger file is not ours to parse.
constexpr qint64 maxPendingListBytes = 8 * 1024 * 1024;
} // namespace

PendingUploads::PendingUploads(QString listPath)
    : m_listPath(std::move(listPath))
{
    read();
}

bool PendingUploads::contains(const QString &id) const
{
    return std::any_of(m_recordings.begin(), m_recordings.end(), [&](const Recording &r) { return r.id == id; });
}

void PendingUploads::add(const Recording &recording)
{
    // Replacing an existing id writes the file here and again below, and moves the entry to the
    // end of the list.
    remove(recording.id);
    m_recordings.append(recording);
    write();
}

void PendingUploads::remove(const QString &id)
{
    // removeIf returns the number dropped, so removing an unknown id leaves the file untouched.
    const auto removed = m_recordings.removeIf([&](const Recording &r) { return r.id == id; });
    if (removed > 0)
        write();
}

void PendingUploads::read()
{
    QFile file(m_listPath);
    if (!file.exists())
        return;
    // An oversized or unopenable file is left where it is and the list starts empty, so the next
    // add or remove writes over it.
    if (file.size() > maxPendingListBytes || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcRecordingsLibrary).noquote() << QStringLiteral("Cannot read the pending uploads: ") + m_listPath;
        return;
    }
    QJsonArray entries;
    try {
        entries = json::parseArray(file.readAll());
    } catch (const AppError &error) {
        // Kept aside rather than overwritten: the files it names are still on disk.
        qCWarning(lcRecordingsLibrary).noquote() << QStringLiteral("Unreadable pending uploads set aside: ") + error.toString();
        file.close();
        // QFile::rename does not replace an existing target, so an older ".unreadable" copy is
        // deleted first; the file is closed before it is moved.
        QFile::remove(m_listPath + QStringLiteral(".unreadable"));
        QFile::rename(m_listPath, m_listPath + QStringLiteral(".unreadable"));
        return;
    }
    for (const QJsonValue &entry : entries) {
        try {
            Recording recording = Recording::fromJson(json::asObject(entry, u"pending upload"));
            // Entries without a file path are dropped, and a repeated id loses to the one read
            // first.
            if (recording.filePath && !contains(recording.id))
                m_recordings.append(std::move(recording));
        } catch (const AppError &error) {
            qCWarning(lcRecordingsLibrary).noquote() << QStringLiteral("Pending upload skipped: ") + error.toString();
        }
    }
}

void PendingUploads::write() const
{
    QDir().mkpath(QFileInfo(m_listPath).absolutePath());
    QByteArray text = "[";
    for (qsizetype i = 0; i < m_recordings.size(); ++i)
        text += (i > 0 ? ",\n" : "\n") + m_recordings[i].toJson();
    text += "\n]\n";
    QSaveFile file(m_listPath);
    // A short write skips commit, and an uncommitted QSaveFile discards its temporary file, so the
    // old list survives.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        qCWarning(lcRecordingsLibrary).noquote() << QStringLiteral("Cannot write the pending uploads: ") + file.errorString();
}

} // namespace halcyra
