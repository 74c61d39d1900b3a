/*
 * Imports one's stations from a playlist file and exports them to one, with the stationtransfer
 * helpers computing the conversions and texts. importStations and exportStations start a detached
 * coroutine unless busy; setStatus marks the object busy before the first await, and finish or a
 * cancelled file picker clears it. The import gets a token (offering sign-in), picks a file, loads
 * the listener's stations to build duplicate keys, reads the file, stores each added entry one at
 * a time, reloads the list and reports. After every await, the QPointer self is checked and the
 * coroutine returns quietly if the object was destroyed meanwhile.
 */
#include "station_list_transfer.h"

#include "app/notice_controller.h"
#include "core/errors.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"
#include "platform/platform.h"
#include "providers/my_stations_provider.h"
#include "services/playlist_address.h"
#include "services/playlist_reader.h"
#include "services/playlist_writer.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

namespace halcyra {

namespace stationtransfer {

RadioStation stationFor(const PlaylistEntry &entry, const QString &stationuuid)
{
    // The fully encoded address fills both url and urlResolved of the new station.
    const QString address = entry.address.toString(QUrl::FullyEncoded);
    return RadioStation{.stationuuid = stationuuid, .name = entry.title, .url = address, .urlResolved = address};
}

QList<PlaylistEntry> entriesFor(const QList<RadioStation> &stations)
{
    QList<PlaylistEntry> entries;
    entries.reserve(stations.size());
    for (const RadioStation &station : stations)
        entries.append({.title = station.name, .address = QUrl(station.url)});
    return entries;
}

QString exportPath(const QString &picked)
{
    // "radio.pls" is kept as picked, while "radio" becomes "radio.m3u" and "radio.txt" becomes
    // "radio.txt.m3u".
    if (PlaylistWriter::formatForFileName(picked))
        return picked;
    return picked + QStringLiteral(".m3u");
}

QString progressText(int done, int total)
{
    return QStringLiteral("Importing %1 of %2\u2026").arg(done).arg(total);
}

QString importResult(const PlaylistReading &reading)
{
    QString text = reading.summary();
    for (const PlaylistRow &row : reading.rows) {
        if (row.outcome == PlaylistRow::Outcome::refused) {
            text += QStringLiteral(" (entry %1: %2)").arg(row.number).arg(row.reason);
            // Only the first refusal is appended, as in "… (entry 7: <reason>)"; later refusals
            // are left to the summary.
            break;
        }
    }
    return text;
}

QString exportResult(int count, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The singular form is used only for exactly 1, so 0 reads "0 stations"; only the file name is
    // shown, not its folder.
    return count == 1 ? QStringLiteral("1 station saved to %1").arg(name)
                      : QStringLiteral("%1 stations saved to %2").arg(count).arg(name);
}

} // namespace stationtransfer

namespace {
// Offered by both the open and the save picker.
const QList<FileFilter> playlistFilters{
        {QStringLiteral("Playlists"), {QStringLiteral("*.m3u"), QStringLiteral("*.m3u8"), QStringLiteral("*.pls")}}};
} // namespace

const QString StationListTransfer::signInFirstText = QStringLiteral("Sign in to keep stations of your own.");
const QString StationListTransfer::nothingToExportText = QStringLiteral("You have no stations to export yet.");

StationListTransfer::StationListTransfer(QObject *parent)
    : QObject(parent)
    , m_registry(Registry::instance())
{
}

StationListTransfer::StationListTransfer(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(&registry)
{
}

void StationListTransfer::importStations()
{
    // A call while a transfer runs is dropped rather than queued; the text is the prefix handed to
    // startDetached along with the task.
    if (!m_busy)
        startDetached(importNow(), QStringLiteral("Import failed: "));
}

void StationListTransfer::exportStations()
{
    if (!m_busy)
        startDetached(exportNow(), QStringLiteral("Export failed: "));
}

std::optional<QString> StationListTransfer::accessToken() const
{
    std::optional<QString> token = m_registry->read(storeProvider)->state().accessToken;
    // An empty token string is treated as signed out, the same as no token.
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

QCoro::Task<std::optional<QString>> StationListTransfer::signedInToken()
{
    if (std::optional<QString> token = accessToken())
        co_return token;
    QPointer<StationListTransfer> self(this);
    // Any failure or cancellation of the sign-in is swallowed; the token is read again afterwards,
    // so either way an unsigned listener ends with nullopt and the caller shows signInFirstText.
    try {
        QCoro::Task<> login = m_registry->read(authServiceProvider)->loginOidc();
        co_await std::move(login);
    } catch (...) {
        // Not signing in is the listener's choice; the result below says what it means.
    }
    if (!self)
        co_return std::nullopt;
    co_return accessToken();
}

QCoro::Task<> StationListTransfer::importNow()
{
    // Checked again because importNow is public and can be awaited directly, not only through
    // importStations; without a registry it does nothing and shows nothing.
    if (m_busy || !m_registry)
        co_return;
    QPointer<StationListTransfer> self(this);
    // Busy is set before the first await, so calls arriving during sign-in or file picking are
    // refused.
    setStatus(true, {});
    const std::optional<QString> token = co_await signedInToken();
    if (!self)
        co_return;
    if (!token) {
        finish(signInFirstText);
        co_return;
    }
    QCoro::Task<std::optional<QString>> picking =
            m_registry->platform().filePicker().pickFile(QStringLiteral("Import stations"), playlistFilters);
    const std::optional<QString> path = co_await std::move(picking);
    if (!self)
        co_return;
    if (!path) {
        // Cancelling the picker clears busy without a snack bar or finished signal.
        setStatus(false, {});
        co_return;
    }
    std::shared_ptr<MyStationsNotifier> stations = m_registry->read(myStationsProvider);
    QCoro::Task<std::optional<QList<RadioStation>>> loading = stations->load();
    const std::optional<QList<RadioStation>> own = co_await std::move(loading);
    if (!self)
        co_return;
    // The listener's own stations are needed for the duplicate keys, so without them the file is
    // not read at all.
    if (!own) {
        finish(QStringLiteral("Your stations could not be loaded, so nothing was imported."));
        co_return;
    }
    QSet<QString> known;
    // Each own station's address becomes a key that readFile compares the file's entries against.
    for (const RadioStation &station : *own)
        known.insert(PlaylistAddress::key(QUrl(station.url)));
    PlaylistReading reading = PlaylistReader::readFile(*path, known);
    // Storing and the reload happen only when the file was read without error and at least one row
    // was added; the reload's result is not used here.
    if (reading.error.isEmpty() && reading.count(PlaylistRow::Outcome::added) > 0) {
        QCoro::Task<> storing = storeEntries(reading, *token);
        co_await std::move(storing);
        if (!self)
            co_return;
        QCoro::Task<std::optional<QList<RadioStation>>> reloading = stations->load();
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    // reading was passed by reference to storeEntries, so rows refused by the service are already
    // marked here and counted by the summary.
    finish(stationtransfer::importResult(reading));
}

QCoro::Task<> StationListTransfer::storeEntries(PlaylistReading &reading, QString token)
{
    QPointer<StationListTransfer> self(this);
    // The total is counted before any storing, so the progress denominator stays fixed while rows
    // turn into refusals.
    const int total = reading.count(PlaylistRow::Outcome::added);
    int done = 0;
    std::shared_ptr<MyStationsApi> api = m_registry->read(myStationsApiProvider);
    for (PlaylistRow &row : reading.rows) {
        if (row.outcome != PlaylistRow::Outcome::added)
            continue;
        // done is incremented before formatting, so the first entry shows "Importing 1 of N…".
        setStatus(true, stationtransfer::progressText(++done, total));
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        try {
            // Entries are created one after another, each awaited before the next starts, each
            // under a fresh brace-less UUID.
            QCoro::Task<RadioStation> creating = api->create(token, stationtransfer::stationFor(row.entry, id));
            co_await std::move(creating);
        } catch (...) {
            // The service has the last word on each station; its refusal is this entry's reason.
            row.outcome = PlaylistRow::Outcome::refused;
            // The loop carries on with the next entry; this row leaves the added count and shows
            // up in the result.
            row.reason = errorText(std::current_exception());
        }
        if (!self)
            co_return;
    }
}

QCoro::Task<> StationListTransfer::exportNow()
{
    if (m_busy || !m_registry)
        co_return;
    QPointer<StationListTransfer> self(this);
    setStatus(true, {});
    // Unlike the import, the export does not offer sign-in; without a token it ends at once.
    if (!accessToken()) {
        finish(signInFirstText);
        co_return;
    }
    std::shared_ptr<MyStationsNotifier> stations = m_registry->read(myStationsProvider);
    QCoro::Task<std::optional<QList<RadioStation>>> loading = stations->load();
    const std::optional<QList<RadioStation>> own = co_await std::move(loading);
    if (!self)
        co_return;
    if (!own) {
        finish(QStringLiteral("Your stations could not be loaded, so nothing was exported."));
        co_return;
    }
    if (own->isEmpty()) {
        // An empty list ends before any file picker opens.
        finish(nothingToExportText);
        co_return;
    }
    QCoro::Task<std::optional<QString>> picking = m_registry->platform().filePicker().pickSaveFile(
            QStringLiteral("Export stations"), playlistFilters, QStringLiteral("My stations.m3u"));
    const std::optional<QString> picked = co_await std::move(picking);
    if (!self)
        co_return;
    if (!picked) {
        setStatus(false, {});
        co_return;
    }
    const QString path = stationtransfer::exportPath(*picked);
    // The format is taken from the final path, after the extension may have been added.
    const PlaylistWriter::Format format = *PlaylistWriter::formatForFileName(path);
    // Written whole or not at all: a failed export never leaves half a file in place of a good one.
    QSaveFile file(path);
    const QByteArray bytes = PlaylistWriter::write(stationtransfer::entriesFor(*own), format);
    // Opening, a short write or a failed commit all end with the file's errorString; an
    // uncommitted QSaveFile is discarded when it goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        finish(QStringLiteral("The file could not be written: ") + file.errorString());
        co_return;
    }
    finish(stationtransfer::exportResult(own->size(), path));
}

void StationListTransfer::setStatus(bool busy, const QString &status)
{
    // Nothing is emitted when neither value changes.
    if (busy == m_busy && status == m_status)
        return;
    m_busy = busy;
    m_status = status;
    Q_EMIT statusChanged();
}

void StationListTransfer::finish(const QString &result)
{
    // The result is stored before busy clears, so a statusChanged handler already reads the new
    // lastResult; finished is emitted even when the registry is gone and no snack bar can be
    // shown.
    m_lastResult = result;
    setStatus(false, {});
    if (m_registry)
        m_registry->read(noticeControllerProvider)->showSnackBar(result);
    Q_EMIT finished(result);
}

} // namespace halcyra
