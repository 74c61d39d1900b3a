#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

namespace halcyra {

// Where the recorder's audio goes: one open file, written as the bytes arrive (never held
// whole in memory). A failed write stops at what reached the file, and says why.
class RecordingSink {
public:
    virtual ~RecordingSink() = default;
    // Bytes that reached the file: all of them, or fewer when the write failed.
    virtual qint64 write(QByteArrayView bytes) = 0;
    // Why the last write or close failed ("No space left on device").
    virtual QString errorString() const = 0;
    virtual bool close() = 0;
};

// Opens a new file at the path; none when it cannot (errorText says why). Never replaces a
// file that is there.
using RecordingSinkOpener = std::function<std::unique_ptr<RecordingSink>(const QString &path, QString *errorText)>;

class FileRecordingSink final : public RecordingSink {
public:
    static std::unique_ptr<RecordingSink> open(const QString &path, QString *errorText);

    qint64 write(QByteArrayView bytes) override;
    QString errorString() const override { return m_file.errorString(); }
    bool close() override;

private:
    explicit FileRecordingSink(const QString &path) : m_file(path) { }
    QFile m_file;
};

} // namespace halcyra
