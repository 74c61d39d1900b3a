/*
 * Pure calculations behind the alarm clock: the next ring time from a clock time and a weekday
 * mask, the volume partway through the rise, and a generated WAV tone. Nothing here keeps state,
 * so each call depends only on its arguments.
 */
#include "alarm_rules.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halcyra {

using namespace std::chrono;

std::optional<QDateTime> AlarmRules::nextRing(const QDateTime &now, QTime at, int weekdays)
{
    if ((weekdays & 0b1111111) == 0 || !at.isValid())
        return std::nullopt;
    // Eight days: today's time may have passed, and today may be the only day chosen.
    for (int day = 0; day <= 7; ++day) {
        const QDate date = now.date().addDays(day);
        // Qt numbers Monday 1 to Sunday 7, so Monday is bit 0. Example: now Monday 07:00, at
        // 06:30, Monday only: today's 06:30 has passed, days 1 to 6 are skipped, and day 7 gives
        // next Monday 06:30.
        if (!(weekdays & (1 << (date.dayOfWeek() - 1))))
            continue;
        QDateTime ring = now;
        ring.setDate(date);
        ring.setTime(at);
        if (ring > now)
            return ring;
    }
    return std::nullopt;
}

double AlarmRules::risingVolume(double target, milliseconds sinceStart)
{
    // Example: a target of 0.8 at 15 s into the 30 s rise gives 0.4; a negative time gives 0, and
    // anything past 30 s gives the target itself.
    const double share = std::clamp(double(sinceStart.count()) / double(duration_cast<milliseconds>(riseLength).count()), 0.0, 1.0);
    return target * share;
}

QByteArray AlarmRules::toneWav()
{
    constexpr int rate = toneSampleRate;
    // 30 s at 16000 Hz is 480000 samples, so 960000 data bytes follow the 44-byte header.
    constexpr int samples = rate * toneSeconds;
    constexpr int dataBytes = samples * 2;
    QByteArray wav;
    wav.reserve(44 + dataBytes);
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(dataBytes);
    // Each second: two 150 ms beeps at 880 Hz, 100 ms apart, then quiet; 5 ms edges so
    // the beeps do not click.
    constexpr double pitch = 880.0;
    constexpr double edge = 0.005;
    for (int i = 0; i < samples; ++i) {
        const double t = double(i % rate) / rate;
        double envelope = 0.0;
        for (const double start : {0.0, 0.25}) {
            const double into = t - start;
            if (into >= 0.0 && into < 0.15)
                envelope = std::min({1.0, into / edge, (0.15 - into) / edge});
        }
        const double value = envelope * 0.6 * std::sin(2.0 * std::numbers::pi * pitch * double(i) / rate);
        out << qint16(std::lround(value * 32767.0));
    }
    return wav;
}

} // namespace halcyra
