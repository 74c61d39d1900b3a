#pragma once

#include "core/scheduler.h"
#include "models/recording.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class MarlowenNotifier;
class RecordingsLibraryNotifier;
class Registry;

// The "Recordings" tab: the listener's recordings that match the filter, newest first, as
// rows (the recording, its title and subtitle, whether it is the one playing), and the one
// centred text shown instead when signed out, failed, empty or without a match. The list
// loads on the next turn of the event loop after the tab appears.
class RecordingsModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(QString message READ message NOTIFY viewChanged)
    Q_PROPERTY(bool showFilter READ showFilter NOTIFY viewChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(QString filterHint READ filterHint CONSTANT)
public:
    enum Role { ItemRole = Qt::UserRole + 1, TitleRole, SubtitleRole, PlayingRole, IdRole };

    explicit RecordingsModel(QObject *parent = nullptr);
    ~RecordingsModel() override;

    void setRegistry(Registry *registry);

    bool signedIn() const;
    bool loading() const;
    QString message() const;
    bool showFilter() const;
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    QString filterHint() const { return QStringLiteral("Filter recordings\u2026"); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row's tap (plays the recording once the engine plays recordings).
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE QString deleteQuestion(int row) const;
    // From the menu: deletes, then the list reloads. A failure is not caught here.
    Q_INVOKABLE void remove(int row);
    // From the swipe: the row goes at once, the delete runs without waiting.
    Q_INVOKABLE void removeAtOnce(int row);
    Q_INVOKABLE QVariant recordingAt(int row) const;

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

    // The id of the recording that the engine plays, if any.
    QString playingId() const;

Q_SIGNALS:
    void viewChanged();
    void filterTextChanged();

private:
    void bind();
    void refilter();

    QPointer<Registry> m_registry;
    std::shared_ptr<MarlowenNotifier> m_account;
    std::shared_ptr<RecordingsLibraryNotifier> m_library;
    QList<QMetaObject::Connection> m_connections;
    QList<Recording> m_rows;
    QSet<QString> m_removedAtOnce;
    QString m_filterText;
    QString m_playingId;
    TimerHandle m_pendingLoad;
    bool m_complete = true;
};

} // namespace halcyra
