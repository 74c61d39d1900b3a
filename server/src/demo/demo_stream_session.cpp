/*
 * Sends a demo station to one TCP listener as if it were a live broadcast. The session first picks
 * the track that wall-clock time puts on air; after that, a 50 ms timer calls `pump`, which sends
 * each track's bytes at that track's own bytes-per-second pace, a fixed burst ahead of elapsed
 * time. `sentSeconds` is the position reached so far. When the listener falls too far behind,
 * `skipTo` moves that position forward without sending anything. The session is a child of the
 * socket, so it is destroyed together with it.
 */
#include "demo/demo_stream_session.h"

#include <QDateTime>
#include <QTcpSocket>

#include <cmath>

namespace halcyra::server {

namespace {

constexpr int tickMs = 50;

} // namespace

DemoStreamSession::DemoStreamSession(QTcpSocket *socket, const DemoStation &station, bool withTitles,
                                     std::function<qint64()> elapsedMs)
    : QObject(socket)
    , m_socket(socket)
    , m_station(station)
    , m_elapsedMs(std::move(elapsedMs))
{
    if (withTitles)
        m_framer.emplace(icyMetaint);
    // Join the loop where the station is "on air" now, at the start of that track.
    const double total = station.totalSeconds();
    // The loop position is wall-clock seconds modulo the loop length. With tracks of 100 s and 200
    // s and onAir 250, the first track is passed (150 left < 200), so the session starts at track
    // 1; what remains of onAir is dropped and the track starts at its beginning.
    double onAir = std::fmod(QDateTime::currentMSecsSinceEpoch() / 1000.0, total);
    qsizetype first = 0;
    while (first + 1 < station.tracks.size() && onAir >= station.tracks.at(first).seconds) {
        onAir -= station.tracks.at(first).seconds;
        ++first;
    }
    startTrack(first);
    m_clock.start();
    if (!m_elapsedMs)
        m_elapsedMs = [this] { return m_clock.elapsed(); };
    connect(&m_timer, &QTimer::timeout, this, &DemoStreamSession::pump);
    connect(socket, &QTcpSocket::disconnected, &m_timer, &QTimer::stop);
    m_timer.start(tickMs);
    pump();
}

void DemoStreamSession::startTrack(qsizetype index)
{
    // The modulo wraps from the last track back to track 0, which makes the station loop forever.
    m_track = index % m_station.tracks.size();
    m_offset = 0;
    if (m_framer)
        m_framer->setTitle(m_station.tracks.at(m_track).title);
}

double DemoStreamSession::sentSeconds() const
{
    // `m_secondsBeforeTrack` keeps growing across loops, so this position only ever rises, just
    // like elapsed time.
    return m_secondsBeforeTrack + m_offset / m_station.tracks.at(m_track).bytesPerSecond();
}

void DemoStreamSession::skipTo(double seconds)
{
    while (sentSeconds() < seconds) {
        const DemoTrack &track = m_station.tracks.at(m_track);
        // Each track has its own byte rate, so the remaining time is measured in that track's
        // rate.
        const double trackLeft = (track.audio.size() - m_offset) / track.bytesPerSecond();
        if (sentSeconds() + trackLeft > seconds) {
            m_offset += static_cast<qsizetype>((seconds - sentSeconds()) * track.bytesPerSecond());
            return;
        }
        m_secondsBeforeTrack += track.seconds;
        startTrack(m_track + 1);
    }
}

void DemoStreamSession::pump()
{
    // While more than `maxQueuedBytes` still wait in the socket buffer, the tick sends nothing, so
    // a slow listener holds back the stream.
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesToWrite() > maxQueuedBytes)
        return;
    const double dueSeconds = burstSeconds + m_elapsedMs() / 1000.0;
    if (dueSeconds - sentSeconds() > maxLagSeconds)
        skipTo(dueSeconds - burstSeconds); // what it missed is gone, as on a live station
    QByteArray audio;
    while (audio.size() < maxQueuedBytes) {
        const DemoTrack &track = m_station.tracks.at(m_track);
        const double rate = track.bytesPerSecond();
        const double sent = m_secondsBeforeTrack + m_offset / rate;
        if (sent >= dueSeconds)
            break;
        // Adding 1 makes sure at least one byte goes out even when truncating would give zero, so
        // the loop always moves forward.
        const auto wanted = static_cast<qsizetype>((dueSeconds - sent) * rate) + 1;
        const qsizetype take = qMin(qMin(wanted, track.audio.size() - m_offset), maxQueuedBytes - audio.size());
        audio.append(track.audio.constData() + m_offset, take);
        m_offset += take;
        if (m_offset >= track.audio.size()) {
            m_secondsBeforeTrack += track.seconds;
            // With titles on, the finished track's bytes are framed before `startTrack` sets the
            // next title, so each title travels with its own audio.
            if (m_framer && !audio.isEmpty()) {
                m_socket->write(m_framer->frame(audio));
                audio.clear();
            }
            startTrack(m_track + 1);
        }
    }
    if (!audio.isEmpty())
        m_socket->write(m_framer ? m_framer->frame(audio) : audio);
}

} // namespace halcyra::server
