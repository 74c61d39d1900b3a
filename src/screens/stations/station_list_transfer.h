#pragma once

#include "models/playlist_entry.h"
#include "models/station.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <optional>

namespace halcyra {

class Registry;

// What the import and export of one's stations decide, apart from the files and the service.
namespace stationtransfer {
// The station an imported entry becomes, under a new id.
RadioStation stationFor(const PlaylistEntry &entry, const QString &stationuuid);
// The entries a list of stations is written as: name and stream address, in the list's order.
QList<PlaylistEntry> entriesFor(const QList<RadioStation> &stations);
// The path with ".m3u" added when its name asks for no format the writer knows.
QString exportPath(const QString &picked);
// "Importing 3 of 40…"
QString progressText(int done, int total);
// The one line shown when an import ends: the file's summary, and the first refusal's reason.
QString importResult(const PlaylistReading &reading);
// "12 stations saved to radio.m3u" (one station: "1 station saved …").
QString exportResult(int count, const QString &path);
} // namespace stationtransfer

// Imports one's stations from an M3U or PLS file, and exports them to one. The import asks a
// signed-out listener to sign in first; every entry is checked as the service checks a
// station's address, duplicates of one's stations or of earlier entries are skipped, and each
// accepted entry is stored on the service one at a time (a refusal there is that entry's
// reason). The outcome is shown as a snack bar; `status` reads while it runs.
class StationListTransfer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY statusChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
public:
    static const QString signInFirstText;
    static const QString nothingToExportText;

    explicit StationListTransfer(QObject *parent = nullptr);
    StationListTransfer(Registry &registry, QObject *parent);

    bool busy() const { return m_busy; }
    QString status() const { return m_status; }
    // The last outcome, as shown.
    QString lastResult() const { return m_lastResult; }

    Q_INVOKABLE void importStations();
    Q_INVOKABLE void exportStations();
    QCoro::Task<> importNow();
    QCoro::Task<> exportNow();

Q_SIGNALS:
    void statusChanged();
    void finished(const QString &result);

private:
    std::optional<QString> accessToken() const;
    QCoro::Task<std::optional<QString>> signedInToken();
    QCoro::Task<> storeEntries(PlaylistReading &reading, QString token);
    void setStatus(bool busy, const QString &status);
    void finish(const QString &result);

    QPointer<Registry> m_registry;
    bool m_busy = false;
    QString m_status;
    QString m_lastResult;
};

} // namespace halcyra
