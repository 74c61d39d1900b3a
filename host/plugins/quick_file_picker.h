#pragma once

#include "platform/ports.h"

#include <QObject>

namespace halcyra::host {

// Turns the dialog's QML signal into a typed one that a coroutine can await.
class DialogDoneRelay : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void relay() { Q_EMIT done(); }
Q_SIGNALS:
    void done();
};

// The Qt Quick file dialog, shown in a window of its own.
class QuickFilePicker final : public FilePicker {
public:
    QCoro::Task<std::optional<QString>> pickFile(QString title, QList<FileFilter> filters) override;
    QCoro::Task<std::optional<QString>> pickSaveFile(QString title, QList<FileFilter> filters,
                                                     QString suggestedName) override;

private:
    enum class Mode { open, save };
    QCoro::Task<std::optional<QString>> pick(Mode mode, QString title, QList<FileFilter> filters,
                                             QString suggestedName);
};

// "OPML files (*.opml *.xml)" for each filter.
QStringList nameFilters(const QList<FileFilter> &filters);

} // namespace halcyra::host
