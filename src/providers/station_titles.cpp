/*
 * Opens a title stream for the station as soon as it is built, and whenever that stream closes
 * after giving at least one title, opens a new one once retryAfter has passed. The destructor
 * cancels any pending reopen before it closes the reader.
 */
#include "station_titles.h"

namespace halcyra {

StationTitles::StationTitles(std::shared_ptr<HttpClient> plainHttp, QUrl station, std::function<void(const QString &)> onTitle)
    : m_reader(std::move(plainHttp))
    , m_station(std::move(station))
    , m_onTitle(std::move(onTitle))
{
    open();
}

StationTitles::~StationTitles()
{
    m_retry.cancel();
    if (m_channel)
        disconnect(m_channel.get(), nullptr, this, nullptr);
    m_reader.close();
}

void StationTitles::open()
{
    m_gaveTitles = false;
    // The old channel is disconnected first, so a late closed signal from it cannot schedule a
    // second reopen.
    if (m_channel)
        disconnect(m_channel.get(), nullptr, this, nullptr);
    m_channel = m_reader.titleStream(m_station);
    connect(m_channel.get(), &IcyTitleChannel::titleReceived, this, [this](const QString &title) {
        m_gaveTitles = true;
        m_onTitle(title);
    });
    connect(m_channel.get(), &IcyTitleChannel::closed, this, &StationTitles::onClosed);
}

void StationTitles::onClosed()
{
    if (!m_gaveTitles)
        return;
    // The reopen captures this, which is why the destructor cancels m_retry first.
    m_retry = Scheduler::current().singleShot(retryAfter, [this] { open(); });
}

} // namespace halcyra
