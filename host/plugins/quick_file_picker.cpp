/*
 * Shows a Qt Quick FileDialog for opening or saving and returns the chosen local path, or nullopt
 * when the user cancels or picks something that is not a local file. Both public methods go
 * through pick. It builds the dialog from inline QML in a fresh engine, sets its properties, opens
 * it, and suspends the coroutine until the relay forwards the dialog's done signal.
 */
#include "quick_file_picker.h"

#include "core/await_signal.h"
#include "core/errors.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>

namespace halcyra::host {

namespace {
// A small wrapper so that accepting and rejecting arrive as one signal. The dialog asks
// before it replaces a file (its default), so a save never overwrites by surprise.
const char *const dialogSource = R"(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    signal done()
    onAccepted: done()
    onRejected: done()
}
)";

// FileDialog.OpenFile and FileDialog.SaveFile.
constexpr int openFileMode = 0;
constexpr int saveFileMode = 2;
} // namespace

QStringList nameFilters(const QList<FileFilter> &filters)
{
    QStringList names;
    for (const auto &filter : filters)
        names.append(filter.label + QStringLiteral(" (") + filter.patterns.join(u' ') + u')');
    return names;
}

QCoro::Task<std::optional<QString>> QuickFilePicker::pickFile(QString title, QList<FileFilter> filters)
{
    co_return co_await pick(Mode::open, std::move(title), std::move(filters), {});
}

QCoro::Task<std::optional<QString>> QuickFilePicker::pickSaveFile(QString title, QList<FileFilter> filters,
                                                                  QString suggestedName)
{
    co_return co_await pick(Mode::save, std::move(title), std::move(filters), std::move(suggestedName));
}

QCoro::Task<std::optional<QString>> QuickFilePicker::pick(Mode mode, QString title, QList<FileFilter> filters,
                                                          QString suggestedName)
{
    // The engine and the dialog are owned by this coroutine frame and destroyed when it returns,
    // after the result has been read; the dialog, declared later, goes first.
    auto engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData(dialogSource, QUrl());
    std::unique_ptr<QObject> dialog(component.create());
    if (!dialog)
        throw AppError(QStringLiteral("The file dialog could not be shown: ") + component.errorString());
    dialog->setProperty("title", title);
    dialog->setProperty("nameFilters", nameFilters(filters));
    dialog->setProperty("fileMode", mode == Mode::save ? saveFileMode : openFileMode);
    // The suggested name is placed in the user's documents folder, while opening a file keeps the
    // dialog's own starting folder.
    if (mode == Mode::save && !suggestedName.isEmpty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(documents));
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir(documents).filePath(suggestedName)));
    }
    DialogDoneRelay relay;
    QObject::connect(dialog.get(), SIGNAL(done()), &relay, SLOT(relay()));
    auto done = nextSignal(&relay, &DialogDoneRelay::done);
    QMetaObject::invokeMethod(dialog.get(), "open");
    co_await std::move(done);
    const QUrl selected = dialog->property("selectedFile").toUrl();
    // A result of 1 is the dialog's accepted value; any other result, or a URL that is not a local
    // file, counts as cancelled.
    if (dialog->property("result").toInt() != 1 || !selected.isLocalFile())
        co_return std::nullopt;
    co_return selected.toLocalFile();
}

} // namespace halcyra::host
