#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace quor {

// A media resource (address and protocol info); declared for completeness, never attached.
struct DidlResource {
    QString uri;
    QString protocolInfo;
};

// DIDL-Lite metadata that accompanies a URI sent to a speaker.
class DidlObject {
public:
    explicit DidlObject(QString title, QString parentId = QStringLiteral("R:0/0"),
                        QString itemId = QStringLiteral("R:0/0/0"), bool restricted = true,
                        QString desc = QStringLiteral("SA_RINCON65031_"));
    virtual ~DidlObject() = default;

    virtual QString className() const { return QStringLiteral("DidlObject"); }
    // The upnp:class of the object.
    virtual QString itemClass() const { return QStringLiteral("object"); }

    QString tag = QStringLiteral("item");
    QString title;
    QString parentId;
    QString itemId;
    bool restricted = true;
    QList<DidlResource> resources;
    QString desc;

    // Extra metadata; "creator" and "write_status" are written as dc:creator and upnp:writeStatus.
    QString &operator[](const QString &key) { return m_metadata[key]; }
    QString operator[](const QString &key) const { return m_metadata.value(key); }
    const QMap<QString, QString> &metadata() const { return m_metadata; }

    // "<DidlAudioBroadcast 'title' at 0x55d0c0ffee00>"
    QString toString() const;

private:
    QMap<QString, QString> m_metadata;
};

class DidlItem : public DidlObject {
public:
    using DidlObject::DidlObject;
    QString className() const override { return QStringLiteral("DidlItem"); }
    QString itemClass() const override { return QStringLiteral("object.item"); }
};

class DidlAudioItem : public DidlItem {
public:
    using DidlItem::DidlItem;
    QString className() const override { return QStringLiteral("DidlAudioItem"); }
    QString itemClass() const override { return QStringLiteral("object.item.audioItem"); }
};

class DidlAudioBroadcast : public DidlAudioItem {
public:
    using DidlAudioItem::DidlAudioItem;
    QString className() const override { return QStringLiteral("DidlAudioBroadcast"); }
    QString itemClass() const override { return QStringLiteral("object.item.audioItem.audioBroadcast"); }
};

// The DIDL-Lite document for the objects, on one line and without an XML declaration.
QString toDidlString(const QList<const DidlObject *> &objects);

} // namespace quor
