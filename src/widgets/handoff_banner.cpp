/*
 * Drives the home screen's handoff banner from two registry entries: the audio player, whose
 * playing status hides the banner, and the handoff candidate, re-read whenever the registry
 * invalidates it. Every relevant change emits the one changed signal, and shown() and text() are
 * recomputed from the current state on each read.
 */
#include "handoff_banner.h"

#include "core/start_detached.h"
#include "providers/audio_provider.h"

namespace halcyra {

HandoffBannerController::HandoffBannerController(QObject *parent)
    : HandoffBannerController(Registry::instance(), parent)
{
}

HandoffBannerController::HandoffBannerController(Registry *registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
    // Without a registry there is no engine and no candidate, so shown() stays false.
    if (!registry)
        return;
    m_engine = registry->read(audioPlayerProvider);
    // Only a change of the playing flag emits changed, not every player update.
    listen(m_engine.get(), [](const PlayerState &state) { return state.status == PlayStatus::playing; },
           [this](bool, bool) { Q_EMIT changed(); }, this);
    m_watch = std::make_unique<Watch<HandoffCandidateNotifier>>(*registry, handoffCandidateProvider);
    // A new token computes the candidate anew; the banner moves to it after this change.
    m_watch->setOnInvalidated([this] {
        // Queued so the refresh runs after the invalidation has returned.
        QMetaObject::invokeMethod(this, [this] {
            if (m_watch)
                attach(m_watch->refresh());
        }, Qt::QueuedConnection);
    });
    attach(m_watch->get());
}

HandoffBannerController::~HandoffBannerController() = default;

void HandoffBannerController::attach(std::shared_ptr<HandoffCandidateNotifier> notifier)
{
    disconnect(m_candidateChanged);
    m_candidate = std::move(notifier);
    if (m_candidate)
        m_candidateChanged = connect(m_candidate.get(), &NotifierBase::stateChanged, this, &HandoffBannerController::changed);
    Q_EMIT changed();
}

const HandoffCandidate *HandoffBannerController::candidate() const
{
    if (!m_candidate)
        return nullptr;
    const std::optional<HandoffCandidate> *value = m_candidate->state().valueOrNull();
    // Null while the state holds no value (loading or failed) or holds an empty optional.
    return value && *value ? &**value : nullptr;
}

bool HandoffBannerController::shown() const
{
    const bool playingHere = m_engine && m_engine->state().status == PlayStatus::playing;
    return !m_hidden && !playingHere && candidate();
}

QString HandoffBannerController::text() const
{
    const HandoffCandidate *offered = candidate();
    return offered ? handoff::bannerText(*offered) : QString();
}

void HandoffBannerController::dismiss()
{
    if (m_hidden)
        return;
    m_hidden = true;
    Q_EMIT changed();
}

void HandoffBannerController::continuePlayback()
{
    const HandoffCandidate *offered = candidate();
    // Acts only while the banner is shown, so a press during playback here does nothing.
    if (!shown() || !offered || !m_engine)
        return;
    startDetached(m_engine->playFromNowPlaying(offered->nowPlaying), QStringLiteral("Continuing from another device failed: "),
                  lcPlayback());
    dismiss();
}

} // namespace halcyra
