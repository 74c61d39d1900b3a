/*
 * Lists the output selection's targets for QML and keeps them in step with stateChanged. refresh
 * compares the new speaker list with the rows it holds. A different list resets the model, while a
 * new active target only re-sends the checked role. A change in discovery emits
 * discoveringChanged. scan and select forward to the output selection.
 */
#include "speaker_list_model.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "player_rules.h"
#include "quor/src/renderers/media_renderer.h"

namespace halcyra {

SpeakerListModel::SpeakerListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    setRegistry(Registry::instance());
}

void SpeakerListModel::setRegistry(Registry *registry)
{
    m_sources.unwatch(this);
    m_sources = PlaybackSources::from(registry);
    // Only the output is watched: the rows, the check and the discovering flag all come from its
    // state.
    if (m_sources.output)
        connect(m_sources.output.get(), &NotifierBase::stateChanged, this, &SpeakerListModel::refresh);
    refresh();
}

void SpeakerListModel::refresh()
{
    const SonosState state = m_sources.output ? m_sources.output->state() : SonosState{};
    // Targets are equal by id, so a renamed speaker is compared by name as well.
    const auto sameRows = [&] {
        if (state.speakers.size() != m_rows.size())
            return false;
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (!(state.speakers[i] == m_rows[i]) || state.speakers[i].name != m_rows[i].name)
                return false;
        return true;
    };
    if (!sameRows()) {
        beginResetModel();
        // m_active is set inside the reset, so views that rebuild after endResetModel see the new
        // check.
        m_rows = state.speakers;
        m_active = state.activeTarget;
        endResetModel();
    } else if (!(state.activeTarget == m_active)) {
        m_active = state.activeTarget;
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {CheckedRole});
    }
    if (state.isDiscovering != m_discovering) {
        m_discovering = state.isDiscovering;
        Q_EMIT discoveringChanged();
    }
}

int SpeakerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SpeakerListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that are out of range or have a parent, so at() below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const OutputTarget &target = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return target.name;
    case SymbolRole:
        return deviceSymbol(target);
    case CheckedRole:
        return target == m_active;
    case IsSpeakerRole:
        return target.isSpeaker();
    case KindRole:
        return outputKind(target);
    case IconUrlRole:
        // Only renderers carry a description with an icon; other targets give an empty QUrl.
        return target.isRenderer() ? target.renderer->description().iconUrl : QUrl();
    default:
        return {};
    }
}

QHash<int, QByteArray> SpeakerListModel::roleNames() const
{
    return {{NameRole, "name"}, {SymbolRole, "symbol"}, {CheckedRole, "active"}, {IsSpeakerRole, "isSpeaker"},
            {KindRole, "kind"}, {IconUrlRole, "iconUrl"}};
}

void SpeakerListModel::scan()
{
    if (m_sources.output)
        startDetached(m_sources.output->discoverSpeakers(), QStringLiteral("Speaker search failed: "));
}

void SpeakerListModel::select(int row)
{
    // Rows out of range are ignored.
    if (m_sources.output && row >= 0 && row < m_rows.size())
        m_sources.output->selectTarget(m_rows.at(row));
}

} // namespace halcyra
