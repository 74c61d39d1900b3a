/*
 * Drives the record button from the active recording, the engine's loaded station and the account.
 * setRegistry rewires to the recording and engine notifiers, and each change from them runs
 * refresh. refresh recomputes the view through RecordButtonRules and starts or stops a one-second
 * ticker so the elapsed label advances. press reads the view and the sign-in state, then starts or
 * stops a detached recording task or shows a sign-in snack bar. The account and the notice
 * controller are read but not watched.
 */
#include "record_button_controller.h"

#include "app/notice_controller.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"

namespace halcyra {

using namespace std::chrono_literals;

RecordButtonController::RecordButtonController(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

RecordButtonController::~RecordButtonController() = default;

void RecordButtonController::setRegistry(Registry *registry)
{
    // Connections from the old sources are dropped before the members are replaced, so a second
    // call does not leave duplicate refreshes.
    for (QObject *source : {static_cast<QObject *>(m_recording.get()), static_cast<QObject *>(m_engine.get()),
                            static_cast<QObject *>(m_account.get())})
        if (source)
            disconnect(source, nullptr, this, nullptr);
    m_recording = registry ? registry->read(activeRecordingProvider) : nullptr;
    m_engine = registry ? registry->read(audioPlayerProvider) : nullptr;
    m_account = registry ? registry->read(storeProvider) : nullptr;
    m_notices = registry ? registry->read(noticeControllerProvider) : nullptr;
    // Only the recording and the engine trigger refresh, because the view depends only on them and
    // the clock.
    for (NotifierBase *source : {static_cast<NotifierBase *>(m_recording.get()), static_cast<NotifierBase *>(m_engine.get())})
        if (source)
            connect(source, &NotifierBase::stateChanged, this, &RecordButtonController::refresh);
    refresh();
}

QString RecordButtonController::stationuuid() const
{
    // With no loaded station the uuid is empty.
    if (!m_engine || !m_engine->state().station)
        return {};
    return m_engine->state().station->stationuuid;
}

void RecordButtonController::refresh()
{
    // Without a recording source the view is the default: not recording, no label, box height 38,
    // no tooltip.
    RecordButtonRules::View next = m_recording
        ? RecordButtonRules::view(m_recording->state(), stationuuid(), Scheduler::current().now())
        : RecordButtonRules::View{};
    // The label moves once a second, and only while this station records.
    if (next.recordingThisStation && !m_ticker.isActive())
        m_ticker = Scheduler::current().periodic(1s, [this] { refresh(); });
    else if (!next.recordingThisStation && m_ticker.isActive())
        m_ticker.cancel();
    // While recording, each tick yields a new elapsedText, so viewChanged fires once a second; an
    // unchanged refresh emits nothing.
    if (next == m_view)
        return;
    m_view = std::move(next);
    Q_EMIT viewChanged();
}

void RecordButtonController::press()
{
    // A press needs a loaded station, since starting a recording records that station.
    if (!m_recording || !m_engine || !m_engine->state().station)
        return;
    // Sign-in is judged at the scheduler's current time.
    const bool signedIn = m_account && m_account->state().isOidcAuthenticated(Scheduler::current().now());
    // m_view.recordingThisStation comes from the last refresh, so the tap acts on what the button
    // currently shows.
    switch (RecordButtonRules::tap(m_view.recordingThisStation, signedIn)) {
    case RecordButtonRules::Tap::stopRecording:
        startDetached(m_recording->stopRecording(), QStringLiteral("Stopping the recording failed: "));
        break;
    case RecordButtonRules::Tap::startRecording:
        startDetached(m_recording->startRecording(*m_engine->state().station),
                      QStringLiteral("Starting the recording failed: "));
        break;
    case RecordButtonRules::Tap::askToSignIn:
        if (m_notices)
            m_notices->showSnackBar(RecordButtonRules::signInNotice());
        break;
    }
}

} // namespace halcyra
