#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace halcyra {

// Where the playhead is drawn between the engine's position reports: anchored to the last
// report and run on with the frame clock, but never more than 1.5 s × speed past it.
class PlayheadInterpolator {
public:
    static constexpr double maxRunOnSeconds = 1.5;

    // New inputs. Returns whether the frame ticker should run (it runs exactly while playing).
    bool sync(std::optional<std::chrono::milliseconds> position, bool playing, double speed);
    // One displayed frame; `elapsedSeconds` is the ticker's time since it last started.
    void frame(double elapsedSeconds) { m_elapsed = elapsedSeconds; }

    // The time to draw, in seconds; none without a position.
    std::optional<double> seconds() const;
    bool ticking() const { return m_ticking; }

private:
    std::optional<std::chrono::milliseconds> m_position;
    bool m_playing = false;
    bool m_ticking = false;
    double m_speed = 1.0;
    double m_elapsed = 0;
    std::optional<double> m_anchorSeconds;
    double m_anchorElapsed = 0;
    qint64 m_lastReportedMs = -1;
};

} // namespace halcyra
