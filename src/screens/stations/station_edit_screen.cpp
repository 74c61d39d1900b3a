/*
 * Backs the add and edit station form, holding the field texts, the validation errors and the
 * saving and discovering flags for QML. saveNow checks the required fields, then either updates
 * the station that was set or adds a new one with a fresh id through the my-stations notifier. It
 * closes on success or shows a snack bar on failure. discoverNow sends the homepage to the stream
 * discovery API and fills the fields from the answer: a single stream is applied at once, while
 * several are offered through streamChoices until chooseStream picks one.
 */
#include "station_edit_screen.h"

#include "app/notice_controller.h"
#include "core/errors.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "providers/my_stations_provider.h"

#include <QUuid>
#include <QVariantMap>

namespace halcyra {

StationEditForm::StationEditForm(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

StationEditForm::~StationEditForm() = default;

void StationEditForm::setRegistry(Registry *registry)
{
    m_registry = registry;
}

void StationEditForm::setStation(const RadioStation &station)
{
    // Replaces all the fields with those of the station; setFields emits only if they differ.
    m_station = station;
    setFields(stationform::fieldsOf(station));
    Q_EMIT stationChanged();
}

QString StationEditForm::title() const
{
    return editing() ? QStringLiteral("Edit Station") : QStringLiteral("Add Station");
}

QString StationEditForm::saveLabel() const
{
    return editing() ? QStringLiteral("Save") : QStringLiteral("Add Station");
}

QString StationEditForm::discoverLabel() const
{
    return m_discovering ? QStringLiteral("Discovering...") : QStringLiteral("Discover");
}

QVariantMap StationEditForm::labels()
{
    return {{QStringLiteral("homepage"), QStringLiteral("Website")},
            {QStringLiteral("name"), QStringLiteral("Name")},
            {QStringLiteral("url"), QStringLiteral("Stream URL")},
            {QStringLiteral("favicon"), QStringLiteral("Favicon URL (optional)")},
            {QStringLiteral("tags"), QStringLiteral("Tags (optional)")},
            {QStringLiteral("description"), QStringLiteral("Description (optional)")},
            {QStringLiteral("details"), QStringLiteral("Details")},
            {QStringLiteral("country"), QStringLiteral("Country (optional)")},
            {QStringLiteral("countrycode"), QStringLiteral("Country Code (optional)")},
            {QStringLiteral("codec"), QStringLiteral("Codec (optional)")},
            {QStringLiteral("bitrate"), QStringLiteral("Bitrate (optional)")}};
}

QVariantMap StationEditForm::hints()
{
    return {{QStringLiteral("tags"), QStringLiteral("jazz, blues, local")},
            {QStringLiteral("description"), QStringLiteral("A short description of this station")},
            {QStringLiteral("countrycode"), QStringLiteral("US")},
            {QStringLiteral("bitrate"), QStringLiteral("128")}};
}

QVariantList StationEditForm::streamChoices() const
{
    QVariantList choices;
    // Each offered stream becomes a title, its url as the subtitle, and a trailing text, in
    // discovery order.
    for (const DiscoveredStream &stream : m_offered)
        choices.append(QVariantMap{{QStringLiteral("title"), stream.title()},
                                   {QStringLiteral("subtitle"), stream.url},
                                   {QStringLiteral("trailing"), stream.trailing()}});
    return choices;
}

// field is a pointer to member, so one setter serves every text field.
void StationEditForm::setField(QString StationFormFields::*field, const QString &text)
{
    if (m_fields.*field == text)
        return;
    // canDiscover is read before and after the edit, so busyChanged fires only when this edit
    // changes its result.
    const bool couldDiscover = canDiscover();
    m_fields.*field = text;
    Q_EMIT fieldsChanged();
    if (couldDiscover != canDiscover())
        Q_EMIT busyChanged();
}

void StationEditForm::setFields(const StationFormFields &fields)
{
    if (fields == m_fields)
        return;
    m_fields = fields;
    Q_EMIT fieldsChanged();
    // busyChanged is sent on every actual change of the fields, since any field may alter what
    // canDiscover gives.
    Q_EMIT busyChanged();
}

void StationEditForm::setSaving(bool saving)
{
    if (saving != m_saving) {
        m_saving = saving;
        Q_EMIT busyChanged();
    }
}

void StationEditForm::setDiscovering(bool discovering)
{
    if (discovering != m_discovering) {
        m_discovering = discovering;
        Q_EMIT busyChanged();
    }
}

void StationEditForm::notify(const QString &text)
{
    // Without a registry the message is dropped.
    if (m_registry)
        m_registry->read(noticeControllerProvider)->showSnackBar(text);
}

void StationEditForm::save()
{
    startDetached(saveNow(), QStringLiteral("Save failed: "));
}

QCoro::Task<> StationEditForm::saveNow()
{
    // The errors are worked out and announced before the guards, so a click during a save, or
    // without a registry, still marks empty required fields.
    m_nameError = stationform::requiredError(m_fields.name);
    m_urlError = stationform::requiredError(m_fields.url);
    Q_EMIT errorsChanged();
    if (!m_nameError.isEmpty() || !m_urlError.isEmpty() || m_saving || !m_registry)
        co_return;
    setSaving(true);
    QPointer<StationEditForm> self(this);
    // The notifier is copied into the coroutine so it survives the await; self tells afterwards
    // whether the form still exists.
    std::shared_ptr<MyStationsNotifier> stations = m_registry->read(myStationsProvider);
    std::exception_ptr failure;
    try {
        if (m_station) {
            QCoro::Task<> change = stations->update(stationform::editedStation(*m_station, m_fields));
            co_await std::move(change);
        } else {
            // A new station gets a random UUID written without braces.
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            QCoro::Task<> change = stations->add(stationform::newStation(m_fields, id));
            co_await std::move(change);
        }
    } catch (...) {
        // The failure is kept and handled only after the self check, so nothing touches a
        // destroyed form.
        failure = std::current_exception();
    }
    // If the form was destroyed during the await, nothing more is touched, the saving flag
    // included.
    if (!self)
        co_return;
    if (failure)
        notify(QStringLiteral("Save failed: ") + errorText(failure));
    else
        Q_EMIT closeRequested();
    // This is checked again because a slot of closeRequested or of the snack bar may have
    // destroyed the form.
    if (self)
        setSaving(false);
}

void StationEditForm::discover()
{
    if (canDiscover())
        startDetached(discoverNow(), QStringLiteral("Discovery failed: "));
}

QCoro::Task<> StationEditForm::discoverNow()
{
    if (!m_registry || m_discovering)
        co_return;
    setDiscovering(true);
    QPointer<StationEditForm> self(this);
    std::exception_ptr failure;
    QJsonObject answer;
    try {
        // A missing or empty token fails as "Not signed in", through the same path as a failed
        // request.
        const std::optional<QString> token = m_registry->read(storeProvider)->state().accessToken;
        if (!token || token->isEmpty())
            throw AppError(QStringLiteral("Not signed in"));
        std::shared_ptr<MyStationsApi> api = m_registry->read(myStationsApiProvider);
        // The homepage is sent trimmed.
        QCoro::Task<QJsonObject> request = api->discoverStream(token, m_fields.homepage.trimmed());
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        notify(QStringLiteral("Discovery failed: ") + errorText(failure));
    } else {
        // Metadata from the answer is applied first; a single stream then writes its fields on top
        // of it.
        setFields(stationform::withMetadata(m_fields, answer));
        const QList<DiscoveredStream> streams = stationform::streamsOf(answer);
        if (streams.isEmpty()) {
            notify(QStringLiteral("No streams found"));
        } else if (streams.size() == 1) {
            setFields(stationform::withStream(m_fields, streams.first()));
        } else {
            // Two or more streams wait in m_offered for chooseStream.
            m_offered = streams;
            Q_EMIT streamChoicesChanged();
        }
    }
    // Reached on success and failure alike, but not when the form is gone.
    setDiscovering(false);
}

void StationEditForm::chooseStream(int index)
{
    if (m_offered.isEmpty())
        return;
    // The offer is cleared and announced first, so the choice list closes even when the index is
    // out of range and nothing is applied.
    const QList<DiscoveredStream> offered = std::exchange(m_offered, {});
    Q_EMIT streamChoicesChanged();
    if (index >= 0 && index < offered.size())
        setFields(stationform::withStream(m_fields, offered.at(index)));
}

} // namespace halcyra
