#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class AlarmClock;
class AudioNotifier;
class Registry;
struct AlarmSettings;

// The alarm screen's backend: the alarm's fields as the screen edits them, each change
// kept and the alarm set again at once, and the line that says when it rings next.
class AlarmForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(int hour READ hour NOTIFY changed)
    Q_PROPERTY(int minute READ minute NOTIFY changed)
    // Monday first, as the chips are laid out.
    Q_PROPERTY(QStringList weekdayNames READ weekdayNames CONSTANT)
    Q_PROPERTY(int weekdays READ weekdays NOTIFY changed)
    Q_PROPERTY(QString stationName READ stationName NOTIFY changed)
    Q_PROPERTY(bool canUsePlayingStation READ canUsePlayingStation NOTIFY changed)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY changed)
    Q_PROPERTY(QString nextRingText READ nextRingText NOTIFY changed)
    Q_PROPERTY(bool toneSounding READ toneSounding NOTIFY changed)
public:
    explicit AlarmForm(QObject *parent = nullptr);
    // The registry to use; the app's unless a test gives another.
    void setRegistry(Registry *registry);

    bool enabled() const;
    void setEnabled(bool on);
    int hour() const;
    int minute() const;
    static QStringList weekdayNames();
    int weekdays() const;
    QString stationName() const;
    bool canUsePlayingStation() const;
    double volume() const;
    void setVolume(double volume);
    QString nextRingText() const;
    bool toneSounding() const;

    Q_INVOKABLE void setTime(int hour, int minute);
    // index: 0 for Monday ... 6 for Sunday.
    Q_INVOKABLE void toggleWeekday(int index);
    Q_INVOKABLE void usePlayingStation();
    Q_INVOKABLE void stopAlarm();

Q_SIGNALS:
    void changed();

private:
    void change(const std::function<void(AlarmSettings &)> &edit);

    std::shared_ptr<AlarmClock> m_clock;
    std::shared_ptr<AudioNotifier> m_engine;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace halcyra
