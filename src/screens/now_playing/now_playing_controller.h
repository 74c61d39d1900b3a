#pragma once

#include "now_playing_rules.h"
#include "core/scheduler.h"
#include "widgets/player/playback_sources.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

class UserStationsAccess;

// The live now-playing screen's station, star and transport row; play/pause, stop and the
// volume row go through PlayerController like the player bar's.
class NowPlayingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasStation READ hasStation NOTIFY viewChanged)
    Q_PROPERTY(QString name READ name NOTIFY viewChanged)
    Q_PROPERTY(QString streamTitle READ streamTitle NOTIFY viewChanged)
    Q_PROPERTY(QString country READ country NOTIFY viewChanged)
    Q_PROPERTY(QString codecLine READ codecLine NOTIFY viewChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY viewChanged)
    Q_PROPERTY(QString faviconUrl READ faviconUrl NOTIFY viewChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY viewChanged)
    Q_PROPERTY(bool rewindable READ rewindable NOTIFY viewChanged)
    Q_PROPERTY(bool rewindableNow READ rewindableNow NOTIFY viewChanged)
    Q_PROPERTY(QString rewindNotice READ rewindNotice NOTIFY viewChanged)
    Q_PROPERTY(bool showsStreamTitle READ showsStreamTitle NOTIFY viewChanged)
    Q_PROPERTY(bool showsCountry READ showsCountry NOTIFY viewChanged)
    Q_PROPERTY(bool showsCodecLine READ showsCodecLine NOTIFY viewChanged)
    Q_PROPERTY(bool showsRewindNotice READ showsRewindNotice NOTIFY viewChanged)
    Q_PROPERTY(bool showsTags READ showsTags NOTIFY viewChanged)
    Q_PROPERTY(bool starVisible READ starVisible NOTIFY starChanged)
    Q_PROPERTY(bool starFilled READ starFilled NOTIFY starChanged)
    Q_PROPERTY(QString starTooltip READ starTooltip NOTIFY starChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString stopTooltip READ stopTooltip CONSTANT)
    Q_PROPERTY(QString previousTooltip READ previousTooltip CONSTANT)
    Q_PROPERTY(QString nextTooltip READ nextTooltip CONSTANT)
    Q_PROPERTY(int nudgeSeconds READ nudgeSeconds CONSTANT)

public:
    explicit NowPlayingController(QObject *parent = nullptr);
    ~NowPlayingController() override;
    void setRegistry(Registry *registry);

    bool hasStation() const { return m_view.hasStation; }
    QString name() const { return m_view.name; }
    QString streamTitle() const { return m_view.streamTitle; }
    QString country() const { return m_view.country; }
    QString codecLine() const { return m_view.codecLine; }
    QStringList tags() const { return m_view.tags; }
    QString faviconUrl() const { return m_view.faviconUrl; }
    bool playing() const { return m_view.playing; }
    bool loading() const { return m_view.loading; }
    bool canSkip() const { return m_view.canSkip; }
    bool rewindable() const { return m_view.rewindable; }
    bool rewindableNow() const { return m_view.rewindableNow; }
    QString rewindNotice() const { return m_view.rewindNotice; }
    bool showsStreamTitle() const { return m_view.showsStreamTitle; }
    bool showsCountry() const { return m_view.showsCountry; }
    bool showsCodecLine() const { return m_view.showsCodecLine; }
    bool showsRewindNotice() const { return m_view.showsRewindNotice; }
    bool showsTags() const { return m_view.showsTags; }
    bool starVisible() const { return m_star.visible; }
    bool starFilled() const { return m_star.filled; }
    QString starTooltip() const;
    static QString title() { return QStringLiteral("Now Playing"); }
    static QString stopTooltip() { return QStringLiteral("Stop"); }
    static QString previousTooltip() { return QStringLiteral("Previous station"); }
    static QString nextTooltip() { return QStringLiteral("Next station"); }
    static int nudgeSeconds() { return 30; }

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    // Moves within the live window; positive is towards live.
    Q_INVOKABLE void nudge(int seconds);
    // The transport row's buttons: one step back (away from live) or forward.
    Q_INVOKABLE void nudgeBack() { nudge(-nudgeSeconds()); }
    Q_INVOKABLE void nudgeForward() { nudge(nudgeSeconds()); }
    // The left and right padding that centres the tag chips, from the chips' widths.
    Q_INVOKABLE static double chipInset(double width, const QVariantList &chipWidths, double spacing);
    // Adds the station to the user's stations, or removes it when it is there.
    Q_INVOKABLE void toggleStar();

Q_SIGNALS:
    void viewChanged();
    void starChanged();
    // No station is loaded (any more): the screen goes. Sent after the change that removed
    // it has been handled, never from inside it, so the screen is not destroyed under the
    // engine's own notification; also sent once after the start when nothing is loaded.
    void closeRequested();

private:
    void refresh();
    void closeWhenGone();

    PlaybackSources m_sources;
    std::shared_ptr<UserStationsAccess> m_userStations;
    NowPlayingView m_view;
    StarView m_star;
    TimerHandle m_closeAfterChange;
};

} // namespace halcyra
