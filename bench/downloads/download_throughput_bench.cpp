// Download throughput: the episode download writer (the app's HTTP client, the file writer)
// against a loopback server of this program's own that sends as fast as it can. Prints MiB/s
// and the CPU seconds of the app's side: the whole process minus the server's thread.
// Goal: 200 MiB/s or more with the app's side under one core (the network is the limit).
//
// usage: download_throughput_bench [MiB (1024)] [FOLDER (temporary)]

#include "platform/network_http_client.h"
#include "services/episode_download.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

using namespace halcyra;

namespace {

// Adds user and system CPU time of the whole process, sender thread included; the microsecond
// parts are summed before dividing by 1e6.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread only; the sender calls it on its own thread, so its share can be
// subtracted from the process total.
double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// One connection: reads the request head, then sends `bytes` of audio as fast as the socket takes them.
class LoopbackSender {
public:
    explicit LoopbackSender(qint64 bytes)
        : m_bytes(bytes)
    {
        // The address is zeroed, so its port is 0 and the kernel picks a free loopback port, which
        // getsockname then reads back into `address`; a failure is only printed.
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || listen(m_listener, 1) != 0
            || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            std::perror("loopback server");
        m_port = ntohs(address.sin_port);
        // The thread starts after m_port is set, so port() is ready once the constructor returns.
        m_thread = std::thread([this] { serve(); });
    }
    // Joining waits until serve has sent everything or stopped on a send error.
    ~LoopbackSender()
    {
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }
    double cpuSeconds() const { return m_cpuSeconds.load(); }

private:
    void serve()
    {
        // Accepts exactly one connection, so the sender serves a single download.
        const int connection = accept(m_listener, nullptr, nullptr);
        char request[4096];
        std::size_t have = 0;
        // Reads until the blank line that ends the request head, the 4096-byte buffer is full, or
        // the peer closes or fails; the request itself is not parsed.
        while (have < sizeof(request)) {
            const ssize_t got = read(connection, request + have, sizeof(request) - have);
            if (got <= 0)
                break;
            have += std::size_t(got);
            if (std::string_view(request, have).find("\r\n\r\n") != std::string_view::npos)
                break;
        }
        // Content-Length gives the client the exact size, and Connection: close ends the stream
        // after it.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " + std::to_string(m_bytes)
            + "\r\nConnection: close\r\n\r\n";
        send(connection, head.data(), head.size(), MSG_NOSIGNAL);
        // A 1 MiB block with a repeating byte pattern is sent over and over; its content does not
        // matter to the measurement.
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 31);
        qint64 left = m_bytes;
        while (left > 0) {
            // Each call offers at most one block or what is left; a partial send only subtracts
            // what the socket took. MSG_NOSIGNAL turns a closed peer into an error return instead
            // of SIGPIPE, which ends the loop.
            const ssize_t sent = send(connection, block.data(), std::size_t(std::min<qint64>(left, qint64(block.size()))), MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            left -= sent;
        }
        close(connection);
        // Stored atomically because the main thread reads it through cpuSeconds().
        m_cpuSeconds = threadCpuSeconds();
    }

    qint64 m_bytes;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<double> m_cpuSeconds{0};
};

// Reports through its out-pointers: the written size on success, the message on AppError. It quits
// the loop in both cases.
QCoro::Task<> runDownload(HttpClient *http, QUrl address, QString path, std::optional<qint64> *size, QString *error, QEventLoop *loop)
{
    try {
        *size = co_await downloadToFile(*http, address, path, DownloadOptions{}, std::make_shared<DownloadControl>());
    } catch (const AppError &failure) {
        *error = failure.message();
    }
    loop->quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives 0; the default 1024 MiB is 1 GiB.
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir temporary;
    // The temporary directory is used only when no folder is given.
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    const QString path = folder + QStringLiteral("/bench-episode.mp3");
    // Removes a leftover file so that the download starts from an empty path.
    QFile::remove(path);

    NetworkHttpClient http;
    std::optional<qint64> size;
    QString error;
    QEventLoop loop;
    double senderCpu = 0;
    QElapsedTimer clock;
    double cpuBefore = 0;
    {
        // Bytes are MiB times 2^20, e.g. 1024 gives 1,073,741,824.
        LoopbackSender sender(mebibytes * 1024 * 1024);
        const QUrl address(QStringLiteral("http://127.0.0.1:%1/episode.mp3").arg(sender.port()));
        // The CPU baseline is taken after the listener and its thread exist, so setup is not
        // counted.
        cpuBefore = processCpuSeconds();
        clock.start();
        runDownload(&http, address, path, &size, &error, &loop);
        // The loop runs only if the task has not already set a result; a quit() issued before
        // exec() would not stop it.
        if (!size && error.isEmpty())
            loop.exec();
        senderCpu = sender.cpuSeconds();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // App CPU is the process total during the run minus the sender thread, e.g. 3.0 s total and
    // 1.2 s sender give 1.8 s.
    const double appCpu = processCpuSeconds() - cpuBefore - senderCpu;
    QFile::remove(path);
    if (!size) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(error));
        return 1;
    }
    // Uses the size that the download reports; the core share is CPU over wall time, e.g. 1.8 s
    // over 4 s prints 45%.
    const double mib = double(*size) / (1024.0 * 1024.0);
    std::printf("downloaded %.0f MiB in %.2f s: %.1f MiB/s; app CPU %.2f s (%.0f%% of one core), sender CPU %.2f s\n",
                mib, seconds, mib / seconds, appCpu, 100.0 * appCpu / seconds, senderCpu);
    return 0;
}
