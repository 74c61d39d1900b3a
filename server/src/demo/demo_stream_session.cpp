#include "demo/demo_stream_session.h"

#include <QDateTime>
#include <QTcpSocket>

#include <cmath>

namespace halcyra::server {

namespace {

constexpr int tickMs = 50;
constexpr qint64 maxQueuedBytes = 256 * 1024; // a listener that stops reading gets no more

} // namespace

DemoStreamSession::DemoStreamSession(QTcpSocket *socket, const DemoStation &station, bool withTitles)
    : QObject(socket)
    , m_socket(socket)
    , m_station(station)
{
    if (withTitles)
        m_framer.emplace(icyMetaint);
    // Join the loop where the station is "on air" now, at the start of that track.
    const double total = station.totalSeconds();
    double onAir = std::fmod(QDateTime::currentMSecsSinceEpoch() / 1000.0, total);
    qsizetype first = 0;
    while (first + 1 < station.tracks.size() && onAir >= station.tracks.at(first).seconds) {
        onAir -= station.tracks.at(first).seconds;
        ++first;
    }
    startTrack(first);
    m_clock.start();
    connect(&m_timer, &QTimer::timeout, this, &DemoStreamSession::pump);
    connect(socket, &QTcpSocket::disconnected, &m_timer, &QTimer::stop);
    m_timer.start(tickMs);
    pump();
}

void DemoStreamSession::startTrack(qsizetype index)
{
    m_track = index % m_station.tracks.size();
    m_offset = 0;
    if (m_framer)
        m_framer->setTitle(m_station.tracks.at(m_track).title);
}

void DemoStreamSession::pump()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesToWrite() > maxQueuedBytes)
        return;
    const double dueSeconds = burstSeconds + m_clock.nsecsElapsed() / 1e9;
    QByteArray audio;
    while (true) {
        const DemoTrack &track = m_station.tracks.at(m_track);
        const double rate = track.bytesPerSecond();
        const double sentSeconds = m_secondsBeforeTrack + m_offset / rate;
        if (sentSeconds >= dueSeconds)
            break;
        const auto wanted = static_cast<qsizetype>((dueSeconds - sentSeconds) * rate) + 1;
        const qsizetype take = qMin(wanted, track.audio.size() - m_offset);
        audio.append(track.audio.constData() + m_offset, take);
        m_offset += take;
        if (m_offset >= track.audio.size()) {
            m_secondsBeforeTrack += track.seconds;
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
