// Reading one ZoneGroupMember or Satellite element of the topology.
#include "zone_group_state.h"

#include "quor/src/core/quor.h"

#include "core/errors.h"

#include <QDomElement>
#include <QDomNamedNodeMap>

namespace quor {

namespace {

// Speaker attribute name and the member attribute it is read from.
const QList<std::pair<QString, QString>> &memberAttributes()
{
    // Only these seven attributes are copied. A member attribute that is absent leaves the
    // speaker's earlier value for that name untouched.
    static const QList<std::pair<QString, QString>> names{
        {QStringLiteral("_bootSeqnum"), QStringLiteral("BootSeq")},
        {QStringLiteral("_channelMap"), QStringLiteral("ChannelMapSet")},
        {QStringLiteral("_htSatChanMap"), QStringLiteral("HTSatChanMapSet")},
        {QStringLiteral("_micEnabled"), QStringLiteral("MicEnabled")},
        {QStringLiteral("_uid"), QStringLiteral("UUID")},
        {QStringLiteral("_voiceConfigState"), QStringLiteral("VoiceConfigState")},
        {QStringLiteral("_playerName"), QStringLiteral("ZoneName")},
    };
    return names;
}

std::optional<QString> attributeByLocalName(const QDomElement &element, const QString &localName)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        // An attribute without a local name is matched by its written name, so plain and
        // namespace-aware parses both work; the first match in map order wins.
        const QString name = attribute.localName().isEmpty() ? attribute.name() : attribute.localName();
        if (name == localName)
            return attribute.value();
    }
    return std::nullopt;
}

// "http://192.168.1.20:1400/xml/device_description.xml" gives "192.168.1.20".
QString addressFromLocation(const QString &location)
{
    const qsizetype slashes = location.indexOf(QStringLiteral("//"));
    if (slashes < 0)
        throw halcyra::FormatError(QStringLiteral("Zone group member Location without an address: ") + location);
    const QString hostAndRest = location.mid(slashes + 2);
    return hostAndRest.left(hostAndRest.indexOf(u':'));
}

void updateChannel(Quor &speaker)
{
    // Without a _uid there is nothing to find in the maps, so _channel is left as it was.
    const auto uid = speaker.textAttribute(QStringLiteral("_uid"));
    if (!uid)
        return;
    // The home-theatre map comes second so that it wins over the plain channel map.
    for (const QString &mapName : {QStringLiteral("_channelMap"), QStringLiteral("_htSatChanMap")}) {
        const QString map = speaker.textAttribute(mapName).value_or(QString());
        if (map.isEmpty())
            continue;
        // Entries look like uid:channel. Any entry starting with the uid sets _channel to the text
        // after its last colon, and a later match overwrites an earlier one. For example, with uid
        // "X2", the map "X1:LF,LF;X2:RF,RF" gives "RF,RF".
        for (const QString &entry : map.split(u';')) {
            if (entry.startsWith(*uid))
                speaker.setAttribute(QStringLiteral("_channel"), entry.split(u':').constLast());
        }
    }
}

} // namespace

Quor &ZoneGroupState::parseZoneGroupMember(const QDomElement &member)
{
    // Location is required because the address in it selects the speaker; every other attribute is
    // optional.
    const auto location = attributeByLocalName(member, QStringLiteral("Location"));
    if (!location)
        throw halcyra::FormatError(QStringLiteral("Zone group member without a Location attribute"));
    // The speaker is looked up by the host taken from Location and updated in place.
    Quor &speaker = Quor::forAddress(addressFromLocation(*location));
    for (const auto &[speakerName, memberName] : memberAttributes()) {
        if (const auto value = attributeByLocalName(member, memberName))
            speaker.setAttribute(speakerName, *value);
    }
    updateChannel(speaker);
    // A missing Invisible attribute (nullopt) compares unequal to "1", so the speaker counts as
    // visible; only exactly "1" hides it.
    if (attributeByLocalName(member, QStringLiteral("Invisible")) != QStringLiteral("1"))
        m_visibleZones.insert(&speaker);
    // Every parsed member and satellite lands in m_allZones, visible or not.
    m_allZones.insert(&speaker);
    return speaker;
}

} // namespace quor
