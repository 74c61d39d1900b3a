#pragma once

#include "models/recording.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcRecordingsLibrary)

namespace halcyra {

// The recordings whose files wait on this computer for the service, kept in a small JSON file
// so that an upload that failed (or never ran, because the app ended) is sent at the next start.
// Writes go through a save file: a crash mid-write leaves the previous list.
class PendingUploads {
public:
    explicit PendingUploads(QString listPath);

    const QList<Recording> &all() const { return m_recordings; }
    bool contains(const QString &id) const;
    // Adds or replaces (by id) and writes the list at once.
    void add(const Recording &recording);
    void remove(const QString &id);

private:
    void read();
    void write() const;

    QString m_listPath;
    QList<Recording> m_recordings;
};

} // namespace halcyra
