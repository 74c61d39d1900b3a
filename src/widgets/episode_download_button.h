#pragma once

#include "episode_download_rules.h"
#include "models/podcast.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class DownloadsNotifier;
class Registry;

// The download button at the end of an episode row: follows the downloads registry for its
// episode and says what to show; a press queues, cancels, retries or offers to delete.
class EpisodeDownloadControl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(halcyra::PodcastEpisode episode READ episode WRITE setEpisode NOTIFY episodeChanged)
    Q_PROPERTY(halcyra::Podcast show READ show WRITE setShow NOTIFY showChanged)
    // A DownloadButtonLook::State and ::Action, as ints for Qt 6.4's compiled QML.
    Q_PROPERTY(int state READ state NOTIFY lookChanged)
    Q_PROPERTY(int action READ action NOTIFY lookChanged)
    Q_PROPERTY(QString text READ text NOTIFY lookChanged)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY lookChanged)
    // 0 to 1 while downloading with a known size; -1 otherwise.
    Q_PROPERTY(double progress READ progress NOTIFY lookChanged)
    Q_PROPERTY(QString deleteLabel READ deleteLabel CONSTANT)
public:
    enum State { NotDownloaded, Queued, Downloading, Downloaded, Failed };
    Q_ENUM(State)
    enum Action { StartDownload, CancelDownload, OfferDelete, RetryDownload };
    Q_ENUM(Action)

    explicit EpisodeDownloadControl(QObject *parent = nullptr);
    ~EpisodeDownloadControl() override;

    // The registry whose downloads to follow; defaults to the app's registry.
    void setRegistry(Registry *registry);

    PodcastEpisode episode() const { return m_episode; }
    void setEpisode(const PodcastEpisode &episode);
    Podcast show() const { return m_show; }
    void setShow(const Podcast &show);

    int state() const { return int(m_look.state); }
    int action() const { return int(m_look.action); }
    QString text() const { return m_look.text; }
    QString toolTip() const { return m_look.toolTip; }
    double progress() const { return m_look.progress; }
    QString deleteLabel() const { return QStringLiteral("Delete download"); }

    // What a press does in the current state. Offering to delete does nothing here: the
    // button asks first, then calls deleteDownload().
    Q_INVOKABLE void press();
    Q_INVOKABLE void deleteDownload();

Q_SIGNALS:
    void episodeChanged();
    void showChanged();
    void lookChanged();

private:
    void follow();
    void updateLook();

    QPointer<Registry> m_registry;
    std::shared_ptr<DownloadsNotifier> m_downloads;
    QMetaObject::Connection m_connection;
    PodcastEpisode m_episode;
    Podcast m_show;
    DownloadButtonLook m_look;
};

} // namespace halcyra
