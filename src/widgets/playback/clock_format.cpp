/*
 * Turns millisecond durations into clock texts, and supplies the fixed texts and speed list that
 * the playback controls show. formatClock and formatClockTenths do the arithmetic, and
 * timeLabelText chooses between them or shows a placeholder.
 */
#include "clock_format.h"

#include <QLocale>

#include <cmath>

namespace halcyra {

namespace {
QString twoDigits(qint64 value)
{
    // Pads to at least two digits with zeros, so 5 becomes "05" and 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString formatClock(OptionalMs duration)
{
    const qint64 ms = duration ? duration->count() : 0;
    // Integer division truncates toward zero, so -1500 ms gives -1 and is raised to 0, while
    // 3723400 ms gives 3723 s.
    const qint64 s = std::max<qint64>(0, ms / 1000);
    const qint64 hours = s / 3600;
    const qint64 minutes = (s % 3600) / 60;
    const qint64 seconds = s % 60;
    // 3723 s splits into 1 h, 2 min and 3 s, giving "1:02:03". Under an hour the minutes get no
    // leading zero, as in "0:05".
    if (hours > 0)
        return QString::number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
    return QString::number(minutes) + u':' + twoDigits(seconds);
}

QString formatClockTenths(OptionalMs duration)
{
    const qint64 ms = duration ? duration->count() : 0;
    // std::llround rounds halves away from zero.
    const qint64 t = std::max<qint64>(0, std::llround(double(ms) / 100.0));
    // t counts tenths, so 3723400 ms gives 37234: that is 62 minutes, 03 seconds and 4 tenths,
    // "62:03.4".
    return QString::number(t / 600) + u':' + twoDigits((t / 10) % 60) + u'.' + QString::number(t % 10);
}

QString timeLabelText(OptionalMs duration, bool tenths)
{
    if (!duration)
        return QStringLiteral("--:--");
    return tenths ? formatClockTenths(duration) : formatClock(duration);
}

QString speedLabel(double speed)
{
    // The shortest decimal form that reads back as the same number; whole numbers without decimals.
    return QString::number(speed, 'g', QLocale::FloatingPointShortest) + QStringLiteral("\u00D7");
}

QList<double> playbackSpeeds()
{
    return {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
}

QString skipTooltip(int seconds, bool forward)
{
    return (forward ? QStringLiteral("Forward ") : QStringLiteral("Back ")) + QString::number(seconds) + u's';
}

bool skipHasReadySymbol(int seconds)
{
    // Any other count, such as 15, gets the drawn arrow.
    return seconds == 5 || seconds == 10 || seconds == 30;
}

} // namespace halcyra
