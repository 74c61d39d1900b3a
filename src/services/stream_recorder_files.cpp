// The recorder's audio path: framing, the pending buffer, the split at a new title, the
// files and their reports.
#include "stream_recorder_service.h"

#include "recording_file_name.h"

#include "core/errors.h"
#include "core/scheduler.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace halcyra {

namespace {

// Names already taken (two titles that read alike within one millisecond) get a suffix.
constexpr int maxRecordingNameSuffix = 100;

QDateTime recorderLocalNow()
{
    return Scheduler::current().now().toLocalTime();
}
} // namespace

void StreamRecorderService::takeChunk(QByteArrayView chunk)
{
    if (m_stopped)
        return;
    if (!m_framing) {
        // Without titles whole chunks go to the file: one file, no splits to wait for.
        m_audioReceived += chunk.size();
        writeToFile(chunk);
    } else {
        m_framing->feed(
            chunk, [this](QByteArrayView audio) { takeTitledAudio(audio); },
            [this](QByteArrayView block) { takeMetadataBlock(block); });
    }
    if (!m_writeFailure.isEmpty())
        stopNow(writeFailedNotice(QFileInfo(m_file.path).fileName(), m_writeFailure));
}

void StreamRecorderService::takeTitledAudio(QByteArrayView audio)
{
    if (m_stopped || !m_writeFailure.isEmpty())
        return;
    m_audioReceived += audio.size();
    while (!audio.isEmpty()) {
        // Whole pieces go straight from the chunk to the file, without a copy.
        if (m_pending.isEmpty() && audio.size() >= flushBytes) {
            writeToFile(audio.first(flushBytes));
            audio = audio.sliced(flushBytes);
            continue;
        }
        const qsizetype take = std::min(flushBytes - m_pending.size(), audio.size());
        m_pending.append(audio.first(take));
        audio = audio.sliced(take);
        if (m_pending.size() >= flushBytes)
            flushBuffer();
    }
}

void StreamRecorderService::takeMetadataBlock(QByteArrayView block)
{
    if (m_stopped || !m_writeFailure.isEmpty())
        return;
    const std::optional<QString> title = parseIcyTitle(block);
    if (!title || *title == m_file.title)
        return;
    onTrackChange(*title);
}

void StreamRecorderService::onTrackChange(const QString &title)
{
    // Every byte before the block belongs to the old file, every byte after it to the new.
    flushBuffer();
    if (!m_writeFailure.isEmpty())
        return;
    OpenFile old = std::exchange(m_file, {});
    std::exception_ptr openFailure;
    try {
        openNewFile(title);
    } catch (...) {
        openFailure = std::current_exception();
    }
    closeAndReport(std::move(old));
    if (openFailure)
        m_writeFailure = reasonOf(openFailure);
}

void StreamRecorderService::flushBuffer()
{
    if (m_pending.isEmpty())
        return;
    writeToFile(m_pending);
    m_pending.resize(0); // keeps its capacity
}

void StreamRecorderService::writeToFile(QByteArrayView bytes)
{
    if (!m_file.sink)
        return;
    const qint64 written = m_file.sink->write(bytes);
    m_file.byteCount += written;
    m_totalBytes += written;
    if (written < bytes.size())
        m_writeFailure = m_file.sink->errorString();
    if (written > 0 && m_callbacks.onBytesWritten)
        m_callbacks.onBytesWritten(m_totalBytes);
}

void StreamRecorderService::openNewFile(const QString &title)
{
    const QDateTime now = recorderLocalNow();
    // Without the directory's codec text (a bare address), the stream's own type tells.
    const QString codec = m_settings.codec.isEmpty() ? m_contentType : m_settings.codec;
    const QString name = RecordingFileName::fileName(m_settings.stationName, title, now.toMSecsSinceEpoch(), codec);
    QString path = m_settings.outputDir + u'/' + name;
    QString error;
    std::unique_ptr<RecordingSink> sink = m_openSink(path, &error);
    for (int n = 1; !sink && n <= maxRecordingNameSuffix && QFileInfo::exists(path); ++n) {
        path = m_settings.outputDir + u'/' + RecordingFileName::withSuffix(name, n);
        sink = m_openSink(path, &error);
    }
    if (!sink)
        throw StateError(QStringLiteral("Cannot create ") + path + QStringLiteral(": ") + error);
    m_file = OpenFile{.sink = std::move(sink), .path = path, .title = title, .startedAt = now, .byteCount = 0};
    if (m_callbacks.onFileStarted)
        m_callbacks.onFileStarted(path, title);
}

void StreamRecorderService::closeAndReport(OpenFile file)
{
    if (file.sink && !file.sink->close())
        qCDebug(lcRecorder).noquote() << "StreamRecorder: error closing file:" << file.sink->errorString();
    file.sink.reset();
    // An empty file stays on disk unreported.
    if (file.path.isEmpty() || file.byteCount <= 0 || !m_callbacks.onRecordingComplete)
        return;
    m_callbacks.onRecordingComplete(RecordedFile{.path = file.path,
                                                 .title = file.title,
                                                 .streamContentType = m_contentType,
                                                 .startedAt = file.startedAt.isValid() ? file.startedAt : recorderLocalNow(),
                                                 .endedAt = recorderLocalNow(),
                                                 .byteCount = file.byteCount});
}

} // namespace halcyra
