/*
 * Exposes the alarm clock's settings to the alarm screen as properties, reading each value live
 * from the AlarmClock provider. Every edit goes through change, which copies the current settings,
 * edits the copy and hands the whole copy back. setRegistry binds to the clock and the audio
 * player and forwards their notifications as the single changed signal, so every property rereads
 * after any change. Without a clock, the getters return defaults and edits do nothing.
 */
#include "alarm_form.h"

#include "core/registry.h"
#include "core/scheduler.h"
#include "providers/alarm_clock.h"
#include "providers/audio_provider.h"

#include <QLocale>

#include <algorithm>

namespace halcyra {

AlarmForm::AlarmForm(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

void AlarmForm::setRegistry(Registry *registry)
{
    // Old connections are dropped first, so a second setRegistry leaves no forwards from the
    // previous providers.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_clock = registry ? registry->read(alarmClockProvider) : nullptr;
    m_engine = registry ? registry->read(audioPlayerProvider) : nullptr;
    if (m_clock) {
        m_connections << connect(m_clock.get(), &AlarmClock::changed, this, &AlarmForm::changed);
        m_connections << connect(m_engine.get(), &AudioNotifier::stateChanged, this, &AlarmForm::changed);
    }
    // Emitted unconditionally, so bindings reread even when the registry becomes null.
    Q_EMIT changed();
}

void AlarmForm::change(const std::function<void(AlarmSettings &)> &edit)
{
    if (!m_clock)
        return;
    AlarmSettings next = m_clock->settings();
    edit(next);
    m_clock->setSettings(next);
}

bool AlarmForm::enabled() const { return m_clock && m_clock->settings().enabled; }
void AlarmForm::setEnabled(bool on) { change([on](AlarmSettings &s) { s.enabled = on; }); }
// Defaults without a clock are 07:00, no days and half volume.
int AlarmForm::hour() const { return m_clock ? m_clock->settings().time.hour() : 7; }
int AlarmForm::minute() const { return m_clock ? m_clock->settings().time.minute() : 0; }
int AlarmForm::weekdays() const { return m_clock ? m_clock->settings().weekdays : 0; }
double AlarmForm::volume() const { return m_clock ? m_clock->settings().volume : 0.5; }
bool AlarmForm::toneSounding() const { return m_clock && m_clock->isToneSounding(); }

QStringList AlarmForm::weekdayNames()
{
    const QLocale locale;
    QStringList names;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        names << locale.dayName(day, QLocale::ShortFormat);
    return names;
}

QString AlarmForm::stationName() const
{
    return m_clock && m_clock->settings().station ? m_clock->settings().station->name : QString();
}

bool AlarmForm::canUsePlayingStation() const
{
    return m_engine && m_engine->state().station.has_value();
}

void AlarmForm::setVolume(double volume)
{
    // Volume is held between 0.05 and 1.0; for example, 0 is stored as 0.05 and 1.4 as 1.0.
    change([volume](AlarmSettings &s) { s.volume = std::clamp(volume, 0.05, 1.0); });
}

void AlarmForm::setTime(int hour, int minute)
{
    // QTime rejects out-of-range values such as 24:00 or 7:60, and the call then changes nothing.
    const QTime time(hour, minute);
    if (time.isValid())
        change([time](AlarmSettings &s) { s.time = time; });
}

void AlarmForm::toggleWeekday(int index)
{
    if (index >= 0 && index < 7)
        change([index](AlarmSettings &s) { s.weekdays ^= 1 << index; });
}

void AlarmForm::usePlayingStation()
{
    if (canUsePlayingStation())
        change([station = *m_engine->state().station](AlarmSettings &s) { s.station = station; });
}

void AlarmForm::stopAlarm()
{
    if (m_clock)
        m_clock->stopAlarm();
}

QString AlarmForm::nextRingText() const
{
    if (!m_clock)
        return {};
    const AlarmSettings &settings = m_clock->settings();
    // The checks run in the order the user must act: choose a station, switch the alarm on, then
    // choose a day. An empty nextRing is reported as no day chosen.
    if (!settings.station)
        return QStringLiteral("Choose a station to wake to: play it, then use it here.");
    if (!settings.enabled)
        return QStringLiteral("The alarm is off.");
    const auto next = m_clock->nextRing();
    if (!next)
        return QStringLiteral("Choose at least one day.");
    // Produces, for example, "Rings next Monday at 07:00.", with the day name in the current
    // locale.
    return QStringLiteral("Rings next ") + QLocale().toString(next->toLocalTime(), QStringLiteral("dddd 'at' HH:mm")) + u'.';
}

} // namespace halcyra
