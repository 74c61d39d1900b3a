// Transport, volume and track commands of Quor.
#include "quor.h"

#include "quor/src/data_structures/didl.h"
#include "quor/src/music_library/music_library.h"
#include "quor/src/services/concrete_services.h"

#include "core/errors.h"

#include <QRegularExpression>

namespace quor {

namespace {

// Play, Pause and Stop each send Speed 1 along with the instance id.
Argument normalSpeed()
{
    return {QStringLiteral("Speed"), qint64(1)};
}

} // namespace

// Argument lists are built before each co_await: GCC 12 cannot keep a braced list alive
// across a suspension point.

bool Quor::isValidSeekTimestamp(const QString &timestamp)
{
    // One or two hour digits, exactly two for minutes and seconds; the values are not
    // range-checked, so "0:75:99" passes.
    static const QRegularExpression pattern(QStringLiteral("^[0-9][0-9]?:[0-9][0-9]:[0-9][0-9]$"));
    // Not "$" alone: it would also accept a trailing line feed.
    return pattern.match(timestamp).hasMatch() && !timestamp.endsWith(u'\n');
}

QCoro::Task<> Quor::play()
{
    const Arguments args{instanceId(), normalSpeed()};
    co_await m_avTransport->sendCommand(QStringLiteral("Play"), args);
}

QCoro::Task<> Quor::pause()
{
    const Arguments args{instanceId(), normalSpeed()};
    co_await m_avTransport->sendCommand(QStringLiteral("Pause"), args);
}

QCoro::Task<> Quor::stop()
{
    const Arguments args{instanceId(), normalSpeed()};
    co_await m_avTransport->sendCommand(QStringLiteral("Stop"), args);
}

QCoro::Task<> Quor::seek(QString timestamp)
{
    // Checked before any request, so a bad timestamp never reaches the speaker.
    if (!isValidSeekTimestamp(timestamp))
        throw halcyra::ArgumentError(QStringLiteral("invalid timestamp, use HH:MM:SS format"));
    const Arguments args{instanceId(),
                         {QStringLiteral("Unit"), QStringLiteral("REL_TIME")},
                         {QStringLiteral("Target"), timestamp}};
    co_await m_avTransport->sendCommand(QStringLiteral("Seek"), args);
}

QCoro::Task<> Quor::setVolume(int volume)
{
    // Example: 150 is sent as 100 and -3 as 0.
    const Arguments args{instanceId(),
                         {QStringLiteral("Channel"), QStringLiteral("Master")},
                         {QStringLiteral("DesiredVolume"), qint64(std::clamp(volume, 0, 100))}};
    co_await m_renderingControl->sendCommand(QStringLiteral("SetVolume"), args);
}

QCoro::Task<bool> Quor::playUri(QString uri, bool forceRadio, QString title)
{
    // If setting the URI throws, Play is never sent; the result is true whenever both steps
    // complete.
    co_await setTransportUri(std::move(uri), forceRadio, std::move(title));
    co_await play();
    co_return true;
}

QCoro::Task<> Quor::setTransportUri(QString uri, bool forceRadio, QString title)
{
    QString metadata;
    // Without a title, CurrentURIMetaData is sent as an empty string.
    if (!title.isEmpty()) {
        // The item lives only in this block; toDidlString turns it into text before it goes out of
        // scope.
        DidlAudioBroadcast item(title);
        metadata = toDidlString({&item});
    }
    const qsizetype colon = uri.indexOf(u':');
    if (forceRadio && colon > 0)
        uri = QStringLiteral("x-rincon-mp3radio") + uri.mid(colon);
    const Arguments args{instanceId(),
                         {QStringLiteral("CurrentURI"), uri},
                         {QStringLiteral("CurrentURIMetaData"), metadata}};
    co_await m_avTransport->sendCommand(QStringLiteral("SetAVTransportURI"), args);
}

QCoro::Task<TrackInfo> Quor::getCurrentTrackInfo()
{
    const Arguments args{instanceId()};
    // Bad metadata does not fail the task: trackInfoFromPositionInfo logs it and returns the plain
    // fields.
    const Response positionInfo = co_await m_avTransport->sendCommand(QStringLiteral("GetPositionInfo"), args);
    co_return trackInfoFromPositionInfo(positionInfo, *m_musicLibrary);
}

} // namespace quor
