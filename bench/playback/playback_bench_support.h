#pragma once

// What the playback benchmarks share: waiting on the event loop, timing a play, and medians.
#include "await_task.h"
#include "providers/audio_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>

#include <algorithm>
#include <chrono>

namespace halcyra::bench {

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : (n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2);
}

// Runs the event loop until `done` or the limit; false on the limit.
template<typename Done>
bool spinUntil(Done done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Seconds from play() to status playing, or a negative value when it did not get there
// within the limit; the station is stopped afterwards.
inline double secondsToPlaying(AudioNotifier &engine, const RadioStation &station, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    auto playing = test::startTask(engine.play(station));
    const bool reached = spinUntil([&] { return engine.state().status == PlayStatus::playing; }, int(limit.count()));
    const double seconds = clock.nsecsElapsed() / 1e9;
    test::waitFor(playing, limit);
    test::awaitTask(engine.stop());
    return reached ? seconds : -1;
}

} // namespace halcyra::bench
