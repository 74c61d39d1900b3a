/*
 * Runs ffprobe and ffmpeg as child processes from coroutines, to probe an uploaded audio file, cut
 * a time span from it, and reduce its decoded audio to waveform peaks. Every run goes through
 * runTool, which sets start and finish time limits, discards stderr and ties the child's life to
 * the server's. probe names the demuxer and the writer. cut and peaks restrict their input to that
 * demuxer and to local files, and cut falls back from a stream copy to a re-encode. bucketPeaks
 * scales the fine peaks down to a requested number of values.
 */
#include "recordings/audio_tools.h"

#include <qcoroprocess.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>

#include <sys/prctl.h>
#include <unistd.h>

namespace halcyra::server {

namespace {

// The sample rate used to decode for peaks; with peaksPerSecond at 100, each peak spans 80
// samples.
constexpr int decodeRate = 8000;

struct ToolResult {
    bool ok = false; // started, finished in time, exit code 0
    QByteArray output;
};

// Runs `program`; `onOutput` (when given) takes stdout as it arrives instead of collecting it.
QCoro::Task<ToolResult> runTool(QString program, QStringList arguments, int timeoutMs,
                                std::function<void(const QByteArray &)> onOutput = {})
{
    ToolResult result; // before the process, so that it outlives the process's output slot
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // With no input, the tool can never block waiting on stdin.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Taken in the parent before the fork, so the child can compare it with its own parent
    // afterwards.
    const pid_t server = ::getpid();
    // The tool goes down with the server, even when the server is killed.
    process->setChildProcessModifier([server] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the server died between the fork and prctl, the child has already been reparented and
        // the death signal would never come, so it exits at once.
        if (::getppid() != server)
            ::_exit(1);
    });
    QProcess *raw = process.get();
    // With onOutput, stdout is handed off piece by piece and result.output stays empty.
    if (onOutput)
        QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [raw, onOutput] { onOutput(raw->readAllStandardOutput()); });
    else
        QObject::connect(raw, &QProcess::readyReadStandardOutput, raw,
                         [raw, &result] { result.output += raw->readAllStandardOutput(); });
    process->start(program, arguments);
    // A program that cannot be started within 10 s gives a result with ok false and no output.
    const bool started = co_await qCoro(*raw).waitForStarted(10000);
    if (!started)
        co_return ToolResult{};
    const bool finished = co_await qCoro(*raw).waitForFinished(timeoutMs);
    if (!finished) {
        raw->kill();
        // Waited for without holding the event loop; SIGKILL ends it at once.
        const bool ended = co_await qCoro(*raw).waitForFinished(5000);
        Q_UNUSED(ended)
        co_return ToolResult{};
    }
    // Output still buffered when the process finished is delivered here, after the last readyRead.
    const QByteArray rest = raw->readAllStandardOutput();
    if (onOutput)
        onOutput(rest);
    else
        result.output += rest;
    // Drops the lambdas that capture result and onOutput before the process is destroyed at the
    // end of the scope.
    QObject::disconnect(raw, nullptr, nullptr, nullptr);
    // A crash or a nonzero exit counts as failure, even when output arrived.
    result.ok = raw->exitStatus() == QProcess::NormalExit && raw->exitCode() == 0;
    co_return result;
}

// ffprobe's format_name may list several names, and only the first is used. Raw AAC is written as
// "adts", the mov family as "mp4", and any other name is used as the writer as it stands.
QString writerFor(const QString &demuxerNames)
{
    const QString first = demuxerNames.section(u',', 0, 0);
    if (first == u"aac")
        return QStringLiteral("adts");
    if (first == u"mov")
        return QStringLiteral("mp4");
    return first;
}

// Encoders for the re-encode fallback; an empty list means that writer has no fallback.
QStringList reencodeOptions(const QString &format)
{
    if (format == u"mp3")
        return {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"), QStringLiteral("2")};
    if (format == u"adts" || format == u"mp4")
        return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")};
    if (format == u"ogg")
        return {QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
    if (format == u"flac")
        return {QStringLiteral("-c:a"), QStringLiteral("flac")};
    return {};
}

// Three decimal places, e.g. 12.5 gives "12.500".
QString seconds(double value)
{
    return QString::number(value, 'f', 3);
}

QStringList copyOptions()
{
    return {QStringLiteral("-c"), QStringLiteral("copy")};
}

// An input read only from the local file, only as the container named (never guessed again).
QStringList inputOptions(const QString &demuxer)
{
    // -f pins the demuxer, so ffmpeg does not guess the container from the file's bytes.
    return {QStringLiteral("-protocol_whitelist"), QStringLiteral("file"), QStringLiteral("-format_whitelist"),
            QString::fromLatin1(AudioTools::audioDemuxers), QStringLiteral("-f"), demuxer};
}

// Built outside the coroutines: GCC 12 miscompiles initializer lists inside them.
QStringList cutArguments(const QString &input, const QString &output, const AudioTools::Probe &probe, double from,
                         double to, const QStringList &codec)
{
    // -ss and -to come before -i, so they apply to the input. Only the first audio stream is
    // mapped, all metadata is dropped, and the output uses the probe's writer.
    return QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                       QStringLiteral("-ss"), seconds(from), QStringLiteral("-to"), seconds(to)}
        + inputOptions(probe.demuxer)
        + QStringList{QStringLiteral("-i"), input, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                      QStringLiteral("-map_metadata"), QStringLiteral("-1")}
        + codec + QStringList{QStringLiteral("-f"), probe.format, output};
}

QStringList probeArguments(const QString &path)
{
    // Asks only for the format name and duration, as JSON, from a local file in one of the allowed
    // containers.
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-protocol_whitelist"), QStringLiteral("file"),
            QStringLiteral("-format_whitelist"), QString::fromLatin1(AudioTools::audioDemuxers),
            QStringLiteral("-show_entries"), QStringLiteral("format=format_name,duration"), QStringLiteral("-of"),
            QStringLiteral("json"), path};
}

QStringList peaksArguments(const QString &input, const QString &demuxer, int rate)
{
    // Decodes the first audio stream to mono, raw 16-bit little-endian samples at `rate`, written
    // to stdout ("-").
    return QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")} + inputOptions(demuxer)
        + QStringList{QStringLiteral("-i"), input, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                      QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QString::number(rate),
                      QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")};
}

} // namespace

AudioTools::AudioTools(QString ffmpeg, QString ffprobe)
    : m_ffmpeg(std::move(ffmpeg))
    , m_ffprobe(std::move(ffprobe))
{
}

QCoro::Task<std::optional<AudioTools::Probe>> AudioTools::probe(QString path) const
{
    const QStringList arguments = probeArguments(path);
    const ToolResult result = co_await runTool(m_ffprobe, arguments, probeTimeoutMs);
    if (!result.ok)
        co_return std::nullopt;
    const QJsonObject format = QJsonDocument::fromJson(result.output).object().value(QStringLiteral("format")).toObject();
    const QString names = format.value(QStringLiteral("format_name")).toString();
    const double duration = format.value(QStringLiteral("duration")).toString().toDouble();
    // !(duration > 0) also rejects NaN and a missing duration, which converts to 0.
    if (names.isEmpty() || !(duration > 0))
        co_return std::nullopt;
    // Example: "mov,mp4,m4a" gives demuxer "mov" and format "mp4".
    co_return Probe{.demuxer = names.section(u',', 0, 0), .format = writerFor(names), .durationSeconds = duration};
}

QCoro::Task<bool> AudioTools::cut(QString input, QString output, Probe probe, double from, double to) const
{
    const QStringList copyArguments = cutArguments(input, output, probe, from, to, copyOptions());
    const ToolResult copied = co_await runTool(m_ffmpeg, copyArguments, workTimeoutMs);
    // An empty output counts as failure even when ffmpeg exited with 0, so the re-encode is then
    // tried.
    if (copied.ok && QFile(output).size() > 0)
        co_return true;
    const QStringList encoder = reencodeOptions(probe.format);
    if (encoder.isEmpty())
        co_return false;
    const QStringList encodeArguments = cutArguments(input, output, probe, from, to, encoder);
    const ToolResult encoded = co_await runTool(m_ffmpeg, encodeArguments, workTimeoutMs);
    co_return encoded.ok && QFile(output).size() > 0;
}

QCoro::Task<std::optional<QVector<float>>> AudioTools::peaks(QString input) const
{
    // Mono 16-bit at a low rate: enough for a picture, and a 60-minute file is only ~58 MB of samples,
    // folded into peaks as it streams out rather than kept.
    struct Fold {
        QVector<float> peaks;
        QByteArray carry;
        int inBlock = 0;
        int blockPeak = 0;
    };
    // Shared, so the callback copied into runTool's connection and this coroutine work on the same
    // state.
    auto fold = std::make_shared<Fold>();
    constexpr int samplesPerPeak = decodeRate / peaksPerSecond;
    const std::function<void(const QByteArray &)> onOutput = [fold](const QByteArray &bytes) {
        fold->carry += bytes;
        // An odd trailing byte stays in carry until its partner arrives, since a chunk can split a
        // sample.
        const qsizetype usable = fold->carry.size() & ~qsizetype(1);
        const char *data = fold->carry.constData();
        for (qsizetype i = 0; i < usable; i += 2) {
            qint16 sample = 0;
            std::memcpy(&sample, data + i, 2);
            // The absolute value is taken as an int, so -32768 gives 32768 and a peak of exactly
            // 1.0.
            fold->blockPeak = qMax(fold->blockPeak, std::abs(static_cast<int>(sample)));
            if (++fold->inBlock == samplesPerPeak) {
                fold->peaks.append(static_cast<float>(fold->blockPeak) / 32768.0f);
                fold->inBlock = 0;
                fold->blockPeak = 0;
            }
        }
        fold->carry.remove(0, usable);
    };
    // The probe picks the demuxer; if it fails, there are no peaks.
    QCoro::Task<std::optional<Probe>> probing = probe(input);
    const std::optional<Probe> probed = co_await probing;
    if (!probed)
        co_return std::nullopt;
    const QStringList arguments = peaksArguments(input, probed->demuxer, decodeRate);
    const ToolResult result = co_await runTool(m_ffmpeg, arguments, workTimeoutMs, onOutput);
    if (!result.ok)
        co_return std::nullopt;
    // A partial last block, shorter than 80 samples, still gets its own peak.
    if (fold->inBlock > 0)
        fold->peaks.append(static_cast<float>(fold->blockPeak) / 32768.0f);
    co_return fold->peaks;
}

QList<double> bucketPeaks(const QVector<float> &finePeaks, int buckets)
{
    QList<double> result;
    if (buckets <= 0)
        return result;
    result.reserve(buckets);
    const qsizetype count = finePeaks.size();
    // The loudest fine peak is the scale; all values are divided by it below.
    float loudest = 0;
    for (const float peak : finePeaks)
        loudest = qMax(loudest, peak);
    for (int i = 0; i < buckets; ++i) {
        if (count == 0) {
            result.append(0.0);
            continue;
        }
        // Example: 10 fine peaks into 4 buckets give the index ranges 0–2, 2–5, 5–7 and 7–10 (end
        // exclusive).
        qsizetype first = static_cast<qsizetype>(static_cast<double>(i) * count / buckets);
        qsizetype end = static_cast<qsizetype>(static_cast<double>(i + 1) * count / buckets);
        first = qMin(first, count - 1);
        end = qMax(end, first + 1); // more buckets than fine peaks: each takes the one under it
        float peak = 0;
        for (qsizetype j = first; j < end && j < count; ++j)
            peak = qMax(peak, finePeaks.at(j));
        // Rounded to three decimals, e.g. 0.12345 of the loudest gives 0.123.
        result.append(loudest > 0 ? std::round(1000.0 * peak / loudest) / 1000.0 : 0.0);
    }
    return result;
}

} // namespace halcyra::server
