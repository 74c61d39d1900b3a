/*
 * Stores request bodies either in memory or in a temporary upload-XXXXXX file. A FileBodySink
 * holds an exclusive flock on its file from the moment it is created. removeAbandoned, run over
 * the same directory, deletes only files whose lock it can take, which are the files no live
 * process holds.
 */
#include "http/body_sink.h"

#include <QDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace halcyra::server {

bool MemoryBodySink::write(const char *data, qsizetype size)
{
    m_data.append(data, size);
    return true;
}

FileBodySink::FileBodySink(const QString &directory)
    : m_file(std::make_shared<QTemporaryFile>(QDir(directory).filePath(QStringLiteral("upload-XXXXXX"))))
{
    // If opening or locking fails, the sink starts in the failed state and every write returns
    // false.
    m_ok = m_file->open() && ::flock(m_file->handle(), LOCK_EX | LOCK_NB) == 0;
}

int FileBodySink::removeAbandoned(const QString &directory)
{
    int removed = 0;
    const QDir dir(directory);
    for (const QString &name : dir.entryList({QStringLiteral("upload-*")}, QDir::Files | QDir::Hidden)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // O_NOFOLLOW stops a symlink with an upload-like name from being followed. flock locks
        // conflict between separate opens, so files held by this process's own live sinks also
        // stay locked against this check.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A node still receiving into it holds the lock; the kernel let go of a dead node's.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

// If take was never called, the file's last reference goes here, and QTemporaryFile removes the
// file by default.
FileBodySink::~FileBodySink() = default;

bool FileBodySink::write(const char *data, qsizetype size)
{
    // Once a write fails or comes up short, m_ok stays false.
    m_ok = m_ok && m_file->write(data, size) == size;
    return m_ok;
}

std::shared_ptr<QTemporaryFile> FileBodySink::take()
{
    // The file is flushed and rewound so the reader starts at byte 0. On any failure the caller
    // gets null and the sink keeps the file.
    if (!m_ok || !m_file->flush() || !m_file->seek(0))
        return nullptr;
    return std::exchange(m_file, nullptr);
}

} // namespace halcyra::server
