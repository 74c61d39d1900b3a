#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace halcyra::server {

// Where a request body goes while it arrives. The parser has already checked
// the route's size limit, so a sink only stores.
class BodySink {
public:
    virtual ~BodySink() = default;
    // False when the bytes could not be stored (the request then fails with 500).
    virtual bool write(const char *data, qsizetype size) = 0;
};

// Small bodies (JSON) kept in memory, at most the route's limit.
class MemoryBodySink : public BodySink {
public:
    bool write(const char *data, qsizetype size) override;
    QByteArray take() { return std::exchange(m_data, {}); }

private:
    QByteArray m_data;
};

// Large bodies (uploads) written to a temporary file as they arrive. The file is locked while a
// node holds it, so that a node starting on a shared folder can tell abandoned ones.
class FileBodySink : public BodySink {
public:
    explicit FileBodySink(const QString &directory);
    // Removes the body files in `directory` that no running process holds (a crash, a kill);
    // gives how many.
    static int removeAbandoned(const QString &directory);
    ~FileBodySink() override;
    bool write(const char *data, qsizetype size) override;
    // The file, positioned at its start; the sink no longer owns it.
    std::shared_ptr<QTemporaryFile> take();

private:
    std::shared_ptr<QTemporaryFile> m_file;
    bool m_ok = false;
};

} // namespace halcyra::server
