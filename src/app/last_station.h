#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace halcyra {

class AudioNotifier;
class DesktopSettings;

// Keeps the station that played last in the settings, and plays it again at start when
// the listener wants that.
class LastStation : public QObject {
    Q_OBJECT
public:
    LastStation(std::shared_ptr<AudioNotifier> engine, std::shared_ptr<DesktopSettings> settings);
    // Plays the station kept, unless the listener did not ask for it, none was kept, or
    // something plays already (an address given on the command line wins).
    void resumeAtStart();

private:
    void onEngineChanged();

    std::shared_ptr<AudioNotifier> m_engine;
    std::shared_ptr<DesktopSettings> m_settings;
    QString m_kept; // the station last written, so each play is written once
};

} // namespace halcyra
