// Throughput of `Halcyra_Radio_AV --record` (the whole program, as a user runs it) on a
// loopback ICY source that sends 200 MiB as fast as it can: metaint 16000, a new title every
// 4 MiB. Prints MiB/s (from the first byte sent to the program's exit) and the program's CPU
// seconds per 100 MiB, and checks that the files together hold every audio byte once.
//   recorder_throughput_bench [PROGRAM] [MiB]
// Goal: at least 500 MiB/s. Run it on a release build; a sanitizer build is far slower.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// Audio bytes between metadata positions. The same value goes into the icy-metaint header, so the
// program frames the body as it was built.
constexpr qint64 metaint = 16000;
// A title block is inserted once the audio sent reaches the next multiple of 4 MiB. Every other
// interval gets a zero length byte.
constexpr qint64 titleEvery = 4 * 1024 * 1024;

// body is the exact byte stream sent after the HTTP head. audioSha1 covers only the audio bytes,
// so it can be compared with the recorded files. titles counts the title blocks written.
struct Stream {
    QByteArray body;
    QByteArray audioSha1;
    int titles = 0;
};

Stream makeStream(qint64 audioBytes)
{
    Stream stream;
    // Audio plus 64 bytes per interval, plus slack. A title block here is one length byte and
    // about 48 padded text bytes, so this covers the metadata.
    stream.body.reserve(audioBytes + audioBytes / metaint * 64 + 64);
    QCryptographicHash audioHash(QCryptographicHash::Sha1);
    // xorshift64 fills the audio with varied bytes. Any nonzero seed works, because a zero state
    // would stay zero.
    quint64 seed = 0x9E3779B97F4A7C15ull;
    QByteArray interval(metaint, Qt::Uninitialized);
    qint64 sent = 0;
    qint64 nextTitleAt = 0;
    while (sent < audioBytes) {
        const qint64 take = std::min(metaint, audioBytes - sent);
        // Eight bytes per step. The last step copies only what is left when take is not a multiple
        // of 8.
        for (qint64 i = 0; i < take; i += 8) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            std::memcpy(interval.data() + i, &seed, std::min<qint64>(8, take - i));
        }
        const QByteArrayView audio(interval.constData(), take);
        stream.body.append(audio);
        audioHash.addData(audio);
        sent += take;
        // A short final interval ends the body with no metadata byte after it. For example, 200
        // MiB is 13107 full intervals plus 3200 bytes.
        if (take < metaint)
            break;
        if (sent >= nextTitleAt) {
            const QByteArray text = "StreamTitle='Bench Artist - Track " + QByteArray::number(++stream.titles) + "';";
            // The length is rounded up to 16 and stored as a count of sixteens. A 37-byte text
            // becomes 48, length byte 3, then 11 zero bytes.
            const qsizetype length = (text.size() + 15) / 16 * 16;
            stream.body.append(char(length / 16));
            stream.body.append(text);
            stream.body.append(QByteArray(length - text.size(), '\0'));
            nextTitleAt += titleEvery;
        } else {
            stream.body.append('\0');
        }
    }
    stream.audioSha1 = audioHash.result();
    return stream;
}

// One listener: reads its request head, sends the head and the whole body, closes.
struct Source {
    int listener = -1;
    quint16 port = 0;
    // Written by the serving thread and read by main only after join. The atomic keeps that
    // handover well defined.
    std::atomic<qint64> firstByteNs{0};
    std::thread thread;

    // The address is zeroed, so its port is 0 and the kernel picks a free loopback port, read back
    // with getsockname. The backlog is 1 because only one connection is taken.
    bool listen()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return false;
        port = ntohs(address.sin_port);
        return true;
    }
    // body and clock are captured by reference, so both must outlive the thread; main joins it
    // before they go out of scope. The request is read until the blank line or EOF, and its
    // content is ignored.
    void serve(const QByteArray &body, const QElapsedTimer &clock)
    {
        thread = std::thread([this, &body, &clock] {
            const int connection = ::accept(listener, nullptr, nullptr);
            QByteArray request;
            char buffer[4096];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: "
                + QByteArray::number(metaint) + "\r\nicy-name: Bench\r\n\r\n";
            // The timestamp is taken just before the head goes out. It starts the throughput
            // interval, so program start-up before connecting is not counted there.
            firstByteNs = clock.nsecsElapsed();
            [[maybe_unused]] ssize_t written = ::send(connection, head.constData(), head.size(), MSG_NOSIGNAL);
            for (qsizetype at = 0; at < body.size();) {
                // At most 1 MiB per call, and partial sends advance at. MSG_NOSIGNAL turns a
                // closed peer into an error return instead of SIGPIPE, and the loop then stops.
                const ssize_t n = ::send(connection, body.constData() + at, std::min<qsizetype>(1 << 20, body.size() - at), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += n;
            }
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        });
    }
};

double cpuSeconds(const rusage &usage)
{
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // With no argument, runs the program path fixed at build time in HALCYRA_PROGRAM.
    const QString program = arguments.size() > 1 ? arguments.at(1) : QStringLiteral(HALCYRA_PROGRAM);
    const qint64 mebibytes = arguments.size() > 2 ? arguments.at(2).toLongLong() : 200;
    // Built before the clock starts, so generating and hashing the stream stay out of the timing.
    const Stream stream = makeStream(mebibytes * 1024 * 1024);

    Source source;
    if (!source.listen()) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }
    QTemporaryDir out;
    QElapsedTimer clock;
    clock.start();
    source.serve(stream.body, clock);
    rusage before{};
    // RUSAGE_CHILDREN counts only children that have been waited for. The recorder is the only one
    // reaped between the two calls, so the difference is its CPU time.
    getrusage(RUSAGE_CHILDREN, &before);
    QProcess recorder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Turns off LeakSanitizer's exit check, in case the program is a sanitizer build.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    recorder.setProcessEnvironment(environment);
    recorder.start(program, {QStringLiteral("--record"), QStringLiteral("http://127.0.0.1:%1/").arg(source.port),
                             QStringLiteral("--out"), out.path()});
    recorder.waitForFinished(-1);
    const qint64 endNs = clock.nsecsElapsed();
    // Join before reading firstByteNs and before the stream and clock are destroyed.
    source.thread.join();
    ::close(source.listener);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);

    // Zero loss: the printed files, in order, hold exactly the audio.
    QCryptographicHash recorded(QCryptographicHash::Sha1);
    // The program prints one output path per line. Files are hashed in that order, so a wrong
    // order or a missing file changes the hash; a file that cannot be opened is still counted but
    // adds no bytes.
    const QList<QByteArray> files = recorder.readAllStandardOutput().split('\n');
    int fileCount = 0;
    for (const QByteArray &path : files) {
        if (path.isEmpty())
            continue;
        QFile file(QString::fromLocal8Bit(path));
        if (file.open(QIODevice::ReadOnly))
            recorded.addData(&file);
        ++fileCount;
    }
    const double seconds = (endNs - source.firstByteNs) / 1e9;
    const double mib = double(mebibytes);
    std::printf("recorder_throughput_bench: %lld MiB, metaint %lld, %d titles -> %d files\n", static_cast<long long>(mebibytes),
                static_cast<long long>(metaint), stream.titles, fileCount);
    std::printf("  throughput: %.1f MiB/s (%.3f s from the first byte to the program's exit)\n", mib / seconds, seconds);
    std::printf("  CPU: %.3f s per 100 MiB (program user+system, start-up included)\n",
                (cpuSeconds(after) - cpuSeconds(before)) * 100.0 / mib);
    // Zero loss needs both an identical audio hash and exactly one file more than the titles sent.
    std::printf("  zero loss: %s\n", recorded.result() == stream.audioSha1 && fileCount == stream.titles + 1 ? "yes" : "NO");
    const QByteArray errors = recorder.readAllStandardError().trimmed();
    if (!errors.isEmpty())
        std::printf("  program said: %s\n", errors.constData());
    return 0;
}
