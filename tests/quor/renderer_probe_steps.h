#pragma once

// Steps of the renderer probe: a media route with byte ranges and waits on a renderer's state.

#include "quor/src/renderers/media_renderer.h"

#include "core/scheduler.h"

#include "test_http_server.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace halcyra::test {

// Renderers seek in a file by asking for byte ranges; answer them.
inline void serveWithRanges(TestHttpServer &server, const QString &path, const QByteArray &body)
{
    server.route("*", path, [body](const RecordedRequest &request) {
        static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
        const auto match = range.match(QString::fromLatin1(request.header("Range")));
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "audio/mpeg"}, {"Accept-Ranges", "bytes"}};
        qint64 first = 0;
        qint64 last = body.size() - 1;
        if (match.hasMatch()) {
            first = match.captured(1).toLongLong();
            if (!match.captured(2).isEmpty())
                last = std::min(last, match.captured(2).toLongLong());
            if (first > last) {
                reply.status = 416;
                return reply;
            }
            reply.status = 206;
            reply.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                       + '/' + QByteArray::number(body.size())});
        }
        reply.body = request.method == "HEAD" ? QByteArray() : body.mid(first, last - first + 1);
        if (request.method == "HEAD")
            reply.headers.append({"Content-Length", QByteArray::number(body.size())});
        return reply;
    });
}

// Polls the transport state every 100 ms for up to 20 s; yields the last state seen.
inline QCoro::Task<QString> waitForState(quor::MediaRenderer &renderer, QString wanted)
{
    QString state;
    for (int attempt = 0; attempt < 200; ++attempt) {
        state = (co_await renderer.transportInfo()).state;
        if (state == wanted)
            break;
        co_await halcyra::delay(std::chrono::milliseconds(100));
    }
    co_return state;
}

inline int secondsOf(const QString &time)
{
    const QStringList parts = time.section(u'.', 0, 0).split(u':');
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() : -1;
}

// Polls the position every 100 ms until it is at or past target (both "H:MM:SS"), for up to
// `polls` polls; yields the last position seen.
inline QCoro::Task<QString> waitForPositionFrom(quor::MediaRenderer &renderer, QString target, int polls = 200)
{
    QString position;
    for (int attempt = 0; attempt < polls; ++attempt) {
        position = (co_await renderer.positionInfo()).relTime;
        if (secondsOf(position) >= secondsOf(target))
            break;
        co_await halcyra::delay(std::chrono::milliseconds(100));
    }
    co_return position;
}

// A renderer may answer PLAYING before its pipeline has the first second decoded, and
// gmediarender then drops a seek without a fault. Seek once the position moves, and once
// more if the first did not take within 5 s; yields the position seen after the seek.
inline QCoro::Task<QString> seekOnceMoving(quor::MediaRenderer &renderer, QString target)
{
    co_await waitForPositionFrom(renderer, QStringLiteral("0:00:01"));
    QString position;
    for (int attempt = 0; attempt < 3; ++attempt) {
        co_await renderer.seek(target);
        position = co_await waitForPositionFrom(renderer, target, 50);
        if (secondsOf(position) >= secondsOf(target))
            break;
    }
    co_return position;
}

} // namespace halcyra::test
