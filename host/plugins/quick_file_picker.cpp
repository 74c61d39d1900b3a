#include "quick_file_picker.h"

#include "core/await_signal.h"
#include "core/errors.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace halcyra::host {

namespace {
// A small wrapper so that accepting and rejecting arrive as one signal.
const char *const dialogSource = R"(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    signal done()
    fileMode: FileDialog.OpenFile
    onAccepted: done()
    onRejected: done()
}
)";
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
    auto engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData(dialogSource, QUrl());
    std::unique_ptr<QObject> dialog(component.create());
    if (!dialog)
        throw AppError(QStringLiteral("The file dialog could not be shown: ") + component.errorString());
    dialog->setProperty("title", title);
    dialog->setProperty("nameFilters", nameFilters(filters));
    DialogDoneRelay relay;
    QObject::connect(dialog.get(), SIGNAL(done()), &relay, SLOT(relay()));
    auto done = nextSignal(&relay, &DialogDoneRelay::done);
    QMetaObject::invokeMethod(dialog.get(), "open");
    co_await std::move(done);
    const QUrl selected = dialog->property("selectedFile").toUrl();
    if (dialog->property("result").toInt() != 1 || !selected.isLocalFile())
        co_return std::nullopt;
    co_return selected.toLocalFile();
}

} // namespace halcyra::host
