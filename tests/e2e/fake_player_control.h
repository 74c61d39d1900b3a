/*
 * Gives a QML test control over the fake audio player the engine opened most recently. It lets the
 * test finish a pending open and read the calls recorded on that player. It can also stop the
 * current playback through the registry instance.
 */
#pragma once

#include "core/registry.h"
#include "core/start_detached.h"
#include "fake_platform.h"
#include "providers/audio_provider.h"

#include <QObject>
#include <QStringList>

// Lets a QML test play the audio player's part: finish an open, see what was asked of it.
class FakePlayerControl : public QObject {
    Q_OBJECT
public:
    explicit FakePlayerControl(halcyra::test::FakePlatform &platform, QObject *parent = nullptr)
        : QObject(parent)
        , m_platform(platform)
    {
    }

    // Each query acts only on the newest player. It answers false or an empty list when none has
    // been created.
    Q_INVOKABLE bool openPending() const
    {
        auto *player = current();
        return player && player->isOpenPending();
    }
    Q_INVOKABLE void finishOpen()
    {
        if (auto *player = current())
            player->finishOpen();
    }
    Q_INVOKABLE QStringList calls() const
    {
        auto *player = current();
        return player ? player->calls : QStringList();
    }

    // Stops whatever the engine plays.
    Q_INVOKABLE void stopPlayback()
    {
        // Does nothing when no registry instance is set. The stop is started without waiting, and
        // a failure is reported with the given prefix.
        if (auto *registry = halcyra::Registry::instance())
            halcyra::startDetached(registry->read(halcyra::audioPlayerProvider)->stop(), QStringLiteral("Stop failed: "));
    }

private:
    halcyra::test::FakeAudioPlayer *current() const
    {
        return m_platform.audioPlayers.isEmpty() ? nullptr : m_platform.audioPlayers.last().data();
    }

    // A reference, so the platform must outlive this object.
    halcyra::test::FakePlatform &m_platform;
};
