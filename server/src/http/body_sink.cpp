#include "http/body_sink.h"

#include <QDir>
#include <QTemporaryFile>

namespace halcyra::server {

bool MemoryBodySink::write(const char *data, qsizetype size)
{
    m_data.append(data, size);
    return true;
}

FileBodySink::FileBodySink(const QString &directory)
    : m_file(std::make_shared<QTemporaryFile>(QDir(directory).filePath(QStringLiteral("upload-XXXXXX"))))
{
    m_ok = m_file->open();
}

FileBodySink::~FileBodySink() = default;

bool FileBodySink::write(const char *data, qsizetype size)
{
    m_ok = m_ok && m_file->write(data, size) == size;
    return m_ok;
}

std::shared_ptr<QTemporaryFile> FileBodySink::take()
{
    if (!m_ok || !m_file->flush() || !m_file->seek(0))
        return nullptr;
    return std::exchange(m_file, nullptr);
}

} // namespace halcyra::server
