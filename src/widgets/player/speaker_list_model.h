#pragma once

#include "playback_sources.h"
#include "providers/sonos_provider.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The rows of the speaker sheet: this device first, then the speakers found, the active one
// checked; and whether a search is running. Follows the output selection as it changes.
class SpeakerListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool discovering READ discovering NOTIFY discoveringChanged)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString scanTooltip READ scanTooltip CONSTANT)
public:
    enum Role { NameRole = Qt::UserRole + 1, SymbolRole, CheckedRole, IsSpeakerRole, KindRole, IconUrlRole };

    explicit SpeakerListModel(QObject *parent = nullptr);
    void setRegistry(Registry *registry);

    bool discovering() const { return m_discovering; }
    static QString heading() { return QStringLiteral("Play on"); }
    static QString scanTooltip() { return QStringLiteral("Scan for speakers"); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Starts a new search; the rows and the spinner follow it.
    Q_INVOKABLE void scan();
    // Makes the row's target the output.
    Q_INVOKABLE void select(int row);

Q_SIGNALS:
    void discoveringChanged();

private:
    void refresh();

    PlaybackSources m_sources;
    QList<OutputTarget> m_rows;
    OutputTarget m_active = OutputTarget::local();
    bool m_discovering = false;
};

} // namespace halcyra
