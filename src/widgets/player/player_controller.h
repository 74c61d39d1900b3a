#pragma once

#include "playback_sources.h"
#include "player_rules.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The playback engine as the player bar and the volume-and-device row show it, and the
// operations their buttons call. Properties change only when what they show changes.
class PlayerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY viewChanged)
    Q_PROPERTY(int artwork READ artwork NOTIFY viewChanged)
    Q_PROPERTY(QString artworkUrl READ artworkUrl NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(double volume READ volume NOTIFY viewChanged)
    Q_PROPERTY(QString volumeSymbol READ volumeSymbol NOTIFY viewChanged)
    Q_PROPERTY(QString outputName READ outputName NOTIFY viewChanged)
    Q_PROPERTY(bool outputIsSpeaker READ outputIsSpeaker NOTIFY viewChanged)
    Q_PROPERTY(QString barOutputSymbol READ barOutputSymbol NOTIFY viewChanged)
    Q_PROPERTY(QString deviceSymbol READ deviceSymbol NOTIFY viewChanged)
    Q_PROPERTY(QString fullScreenRoute READ fullScreenRoute NOTIFY viewChanged)
    Q_PROPERTY(QString recordingBadge READ recordingBadge CONSTANT)
    Q_PROPERTY(QString muteTooltip READ muteTooltip CONSTANT)
    Q_PROPERTY(QString stopText READ stopText CONSTANT)

public:
    // ArtworkKind as QML sees it (Qt 6.4 compares enums reliably only as ints).
    enum Artwork { NoArtwork, StationFavicon, EpisodeImage, RecordingNote };
    Q_ENUM(Artwork)
    enum WindowKey { NoKeyAction, TogglePlayback, CloseFullScreen };
    Q_ENUM(WindowKey)

    explicit PlayerController(QObject *parent = nullptr);
    // The registry to follow; the app's registry unless a test gives another.
    void setRegistry(Registry *registry);

    bool hasItem() const { return m_view.item != LoadedItem::none; }
    int artwork() const { return int(m_view.artwork); }
    QString artworkUrl() const { return m_view.artworkUrl; }
    QString title() const { return m_view.lines.title; }
    QString subtitle() const { return m_view.lines.subtitle; }
    bool playing() const { return m_view.playing; }
    bool loading() const { return m_view.loading; }
    double volume() const { return m_view.volume; }
    QString volumeSymbol() const { return m_view.volumeSymbol; }
    QString outputName() const { return m_view.outputName; }
    bool outputIsSpeaker() const { return m_view.outputIsSpeaker; }
    QString barOutputSymbol() const { return m_view.barOutputSymbol; }
    QString deviceSymbol() const { return m_view.deviceSymbol; }
    QString fullScreenRoute() const { return m_view.fullScreenRoute; }
    static QString recordingBadge() { return QStringLiteral("REC"); }
    static QString muteTooltip() { return QStringLiteral("Mute"); }
    static QString stopText() { return QStringLiteral("Stop"); }

    // Pauses what plays; resumes anything else.
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    // Opens the full-screen player of what is loaded (through the navigation requests, so
    // the bar needs no window to ask); false when nothing has one.
    Q_INVOKABLE bool openFullScreen();
    // A key that no focused control took: toggles playback itself, and answers
    // CloseFullScreen when the window should close the full-screen player.
    Q_INVOKABLE int handleWindowKey(int key, int modifiers, bool fullScreenShown);

Q_SIGNALS:
    void viewChanged();

private:
    void refresh();

    QPointer<Registry> m_registry;
    PlaybackSources m_sources;
    PlayerView m_view;
};

} // namespace halcyra
