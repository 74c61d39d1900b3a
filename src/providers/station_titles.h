#pragma once

#include "core/scheduler.h"
#include "services/icy_metadata_reader.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace halcyra {

// Reads the titles of a station from a connection of its own while the station plays
// somewhere that tells none (a speaker). A connection that gave titles and then ended is
// opened again after a pause; one that never gave a title (no ICY titles, an error, a
// playlist) is not: asking again would give the same nothing. Destroying it closes the
// connection and stops the pause.
class StationTitles : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds retryAfter{15};

    StationTitles(std::shared_ptr<HttpClient> plainHttp, QUrl station, std::function<void(const QString &)> onTitle);
    ~StationTitles() override;

private:
    void open();
    void onClosed();

    IcyMetadataReader m_reader;
    QUrl m_station;
    std::function<void(const QString &)> m_onTitle;
    std::shared_ptr<IcyTitleChannel> m_channel;
    bool m_gaveTitles = false;
    TimerHandle m_retry;
};

} // namespace halcyra
