#include "recording_sink.h"

namespace halcyra {

std::unique_ptr<RecordingSink> FileRecordingSink::open(const QString &path, QString *errorText)
{
    std::unique_ptr<FileRecordingSink> sink(new FileRecordingSink(path));
    // Unbuffered: the recorder hands over 8 KiB at a time already, and a byte counted as
    // written must be in the file, not in a buffer that a full disk could still refuse.
    if (!sink->m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        if (errorText)
            *errorText = sink->m_file.errorString();
        return nullptr;
    }
    return sink;
}

qint64 FileRecordingSink::write(QByteArrayView bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = m_file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    return written;
}

bool FileRecordingSink::close()
{
    if (!m_file.isOpen())
        return true;
    m_file.close();
    return m_file.error() == QFileDevice::NoError;
}

} // namespace halcyra
