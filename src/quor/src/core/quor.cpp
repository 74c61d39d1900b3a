/*
 * Keeps one Quor per IPv4 address and one ZoneGroupState per household, each in a function-local
 * registry that lives for the process. forAddress creates and registers a device on first request;
 * the constructor builds every service with the device as owner and gives the music library the
 * content directory. Topology queries first poll the household's shared ZoneGroupState with this
 * device, then read the answer from the device's attributes or from the state.
 */
#include "quor.h"

#include "quor/src/core/logging_categories.h"
#include "quor/src/music_library/music_library.h"
#include "quor/src/services/concrete_services.h"
#include "quor/src/utils/ipv4.h"
#include "quor/src/zonegroupstate/zone_group_state.h"

#include "core/errors.h"

#include <map>

namespace quor {

namespace {

// The map owns every device, so references handed out by forAddress stay valid until static
// destruction.
std::map<QString, std::unique_ptr<Quor>> &quorInstances()
{
    static std::map<QString, std::unique_ptr<Quor>> instances;
    return instances;
}

QHash<QString, std::shared_ptr<ZoneGroupState>> &zoneGroupStates()
{
    static QHash<QString, std::shared_ptr<ZoneGroupState>> states;
    return states;
}

} // namespace

// The registry is searched before validation, so a known address returns at once. An invalid
// address throws before any object is created.
Quor &Quor::forAddress(const QString &address)
{
    auto &instances = quorInstances();
    if (const auto found = instances.find(address); found != instances.end())
        return *found->second;
    if (!isValidIpv4(address))
        throw halcyra::ArgumentError(QStringLiteral("Not a valid IPv4 address string: ") + address);
    // Plain new rather than make_unique, because the constructor is private.
    std::unique_ptr<Quor> device(new Quor(address));
    qCDebug(lcQuorCore).noquote() << QStringLiteral("Created Quor instance for ip: ") + address;
    // The reference is taken before the move; after emplace the local unique_ptr is empty.
    Quor &registered = *device;
    instances.emplace(address, std::move(device));
    return registered;
}

// Members are initialized in declaration order, and m_contentDirectory is declared before
// m_musicLibrary, so the pointer given to the library is already set.
Quor::Quor(QString ipAddress)
    : m_ipAddress(std::move(ipAddress))
    , m_avTransport(std::make_unique<AVTransport>(this))
    , m_contentDirectory(std::make_unique<ContentDirectory>(this))
    , m_deviceProperties(std::make_unique<DeviceProperties>(this))
    , m_renderingControl(std::make_unique<RenderingControl>(this))
    , m_groupRenderingControl(std::make_unique<GroupRenderingControl>(this))
    , m_zoneGroupTopology(std::make_unique<ZoneGroupTopology>(this))
    , m_alarmClock(std::make_unique<AlarmClock>(this))
    , m_systemProperties(std::make_unique<SystemProperties>(this))
    , m_musicServices(std::make_unique<MusicServices>(this))
    , m_audioIn(std::make_unique<AudioIn>(this))
    , m_musicLibrary(std::make_unique<MusicLibrary>(this, m_contentDirectory.get()))
{
}

Quor::~Quor() = default;

QString Quor::toString() const
{
    return QStringLiteral("<Quor object at ip ") + m_ipAddress + u'>';
}

std::optional<QString> Quor::textAttribute(const QString &name) const
{
    const auto value = attribute(name);
    // An unset attribute (monostate) or any non-text value gives nullopt.
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

bool Quor::flagAttribute(const QString &name) const
{
    const auto value = attribute(name);
    const auto *flag = std::get_if<bool>(&value);
    // False both when the attribute is unset and when it holds something other than a bool.
    return flag && *flag;
}

Quor *Quor::satelliteParent() const
{
    const auto value = attribute(QStringLiteral("_satelliteParent"));
    const auto *parent = std::get_if<Quor *>(&value);
    return parent ? *parent : nullptr;
}

std::shared_ptr<ZoneGroupState> Quor::zoneGroupState() const
{
    // Every device without a household id shares the "default" state.
    return zoneGroupStateFor(m_householdId.value_or(QStringLiteral("default")));
}

std::shared_ptr<ZoneGroupState> Quor::zoneGroupStateFor(const QString &householdKey)
{
    auto &states = zoneGroupStates();
    // operator[] inserts an empty pointer for an unknown key, which is then filled, so each key
    // gets one state shared by every caller.
    auto &state = states[householdKey];
    if (!state)
        state = std::make_shared<ZoneGroupState>();
    return state;
}

void Quor::resetZoneGroupStates()
{
    // The next zoneGroupStateFor call creates a fresh state; states callers still hold through
    // shared_ptr live until they are released.
    zoneGroupStates().clear();
}

QCoro::Task<QString> Quor::playerName()
{
    co_await zoneGroupState()->poll(*this);
    const auto name = textAttribute(QStringLiteral("_playerName"));
    // Throws StateError when, after the poll, there is no text "_playerName" attribute.
    if (!name)
        throw halcyra::StateError(QStringLiteral("Speaker ") + m_ipAddress + QStringLiteral(" has no player name in the zone group topology"));
    co_return *name;
}

QCoro::Task<OrderedSet<Quor *>> Quor::visibleZones()
{
    const auto state = zoneGroupState();
    co_await state->poll(*this);
    co_return state->visibleZones();
}

QCoro::Task<bool> Quor::isVisible()
{
    const auto zones = co_await visibleZones();
    co_return zones.contains(this);
}

} // namespace quor
