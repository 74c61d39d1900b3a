/*
 * Turns a UPnP device description into a DeviceTree by streaming it through QXmlStreamReader and
 * handing each element start, run of text and element end to a TreeBuilder. readDeviceTree
 * enforces the document-wide rules: the element count, the nesting depth, a root element in the
 * device namespace, and no DTD or entity reference. It also skips foreign-namespace elements
 * whole. TreeBuilder keeps the path of open elements, a stack of open device indices and the
 * current element's text. It stores a value only when its element closes, choosing the field by
 * the parent and grandparent, so a known name in an unexpected place is ignored. Every breach
 * throws halcyra::FormatError.
 */
#include "description_reader.h"

#include "core/errors.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace quor::detail {

namespace {

// The root and every element that is read must be in this namespace; anything else is skipped.
const QString deviceNs = QStringLiteral("urn:schemas-upnp-org:device-1-0");

// Real descriptions nest about eight levels and hold a few hundred elements.
constexpr int maxDepth = 32;
constexpr int maxElements = 5000;
constexpr int maxTextLength = 4096;
constexpr int maxDevices = 16;

// Every limit breach and structural refusal goes through here, so callers see a single exception
// type.
[[noreturn]] void refuse(const QString &why)
{
    throw halcyra::FormatError(why);
}

// Receives start, text and end events in document order; m_path mirrors the open elements, so
// parent() and grandParent() decide where a closing element's value belongs.
class TreeBuilder {
public:
    void start(const QString &name)
    {
        // Text seen before a child element starts is dropped here, so a leaf element's value is
        // only the text between its own start and end.
        m_text.clear();
        // Each device is appended in document order and its index pushed on m_openDevices. For
        // example, while an embedded device is open inside the root, currentDevice() is devices[1]
        // rather than devices[0].
        if (name == u"device") {
            if (m_tree.devices.size() >= maxDevices)
                refuse(QStringLiteral("more than %1 devices in one description").arg(maxDevices));
            m_tree.devices.append(DescribedDevice{});
            m_openDevices.append(m_tree.devices.size() - 1);
        } else if (name == u"icon" && parent() == u"iconList" && !m_openDevices.isEmpty()) {
            // The entry is created at the start so its child fields can later fill icons.last();
            // parent() still names the enclosing element because this name is not on the path yet.
            currentDevice().icons.append(DescribedIcon{});
        } else if (name == u"service" && parent() == u"serviceList" && !m_openDevices.isEmpty()) {
            currentDevice().services.append(DescribedService{});
        }
        // Pushed only after the checks above, so they compared against the parent and not this
        // element.
        m_path.append(name);
    }

    void text(QStringView text)
    {
        // The limit is on the accumulated text, because one element's text can arrive as several
        // Characters pieces.
        if (m_text.size() + text.size() > maxTextLength)
            refuse(QStringLiteral("an element's text is longer than %1 characters").arg(maxTextLength));
        m_text += text;
    }

    void end()
    {
        // Skipped foreign elements never reach start or end, so each end pairs with the most
        // recent start on the path.
        const QString name = m_path.takeLast();
        const QString value = m_text.trimmed();
        m_text.clear();
        // Closing a device only pops the open-device stack; its fields were already stored as its
        // children closed.
        if (name == u"device") {
            m_openDevices.removeLast();
            return;
        }
        // After the takeLast above, parent() is the closing element's parent, so only a URLBase
        // directly under root is taken.
        if (name == u"URLBase" && parent() == u"root") {
            m_tree.urlBase = value;
            return;
        }
        // Elements outside every device, such as root's other children, are dropped.
        if (m_openDevices.isEmpty())
            return;
        DescribedDevice &device = currentDevice();
        const QString owner = parent();
        // For example, <device><iconList><icon><width>48</width> closes with owner icon and
        // grandparent iconList, so icons.last().width becomes 48.
        if (owner == u"device")
            setDeviceField(device, name, value);
        else if (owner == u"icon" && grandParent() == u"iconList" && !device.icons.isEmpty())
            setIconField(device.icons.last(), name, value);
        else if (owner == u"service" && grandParent() == u"serviceList" && !device.services.isEmpty())
            setServiceField(device.services.last(), name, value);
    }

    int depth() const { return int(m_path.size()); }
    DeviceTree take() { return std::move(m_tree); }

private:
    static void setDeviceField(DescribedDevice &device, const QString &name, const QString &value)
    {
        if (name == u"deviceType")
            device.deviceType = value;
        else if (name == u"friendlyName")
            device.friendlyName = value;
        else if (name == u"manufacturer")
            device.manufacturer = value;
        else if (name == u"modelName")
            device.modelName = value;
        else if (name == u"UDN")
            device.udn = value;
    }

    // A width that is not a number becomes 0 through toInt; names not listed here are ignored.
    static void setIconField(DescribedIcon &icon, const QString &name, const QString &value)
    {
        if (name == u"mimetype")
            icon.mimeType = value;
        else if (name == u"width")
            icon.width = value.toInt();
        else if (name == u"url")
            icon.url = value;
    }

    static void setServiceField(DescribedService &service, const QString &name, const QString &value)
    {
        if (name == u"serviceType")
            service.serviceType = value;
        else if (name == u"controlURL")
            service.controlUrl = value;
        else if (name == u"eventSubURL")
            service.eventUrl = value;
    }

    // Only called while m_openDevices is non-empty; start and end check this first.
    DescribedDevice &currentDevice() { return m_tree.devices[m_openDevices.last()]; }
    QString parent() const { return m_path.isEmpty() ? QString() : m_path.last(); }
    QString grandParent() const { return m_path.size() < 2 ? QString() : m_path.at(m_path.size() - 2); }

    DeviceTree m_tree;
    QStringList m_path;
    QList<qsizetype> m_openDevices;
    QString m_text;
};

} // namespace

// A skipped foreign element counts once toward maxElements; its children are consumed by
// skipCurrentElement and are not counted or depth-checked.
DeviceTree readDeviceTree(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    // With namespace processing, namespaceUri() is the resolved URI, so any prefix the document
    // uses for the device namespace works.
    reader.setNamespaceProcessing(true);
    TreeBuilder builder;
    int elements = 0;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // refuse never returns, so these cases need no break.
        case QXmlStreamReader::DTD:
            refuse(QStringLiteral("a DOCTYPE is not allowed in a device description"));
        case QXmlStreamReader::EntityReference:
            refuse(QStringLiteral("an entity reference is not allowed in a device description"));
        case QXmlStreamReader::StartElement:
            if (++elements > maxElements)
                refuse(QStringLiteral("more than %1 elements in one description").arg(maxElements));
            // Checked before the builder pushes this element, so at most maxDepth elements are
            // ever open.
            if (builder.depth() >= maxDepth)
                refuse(QStringLiteral("elements nested deeper than %1").arg(maxDepth));
            // Only the first start element is held to this rule; sawRoot then stays true.
            if (!sawRoot && (reader.namespaceUri() != deviceNs || reader.name() != u"root"))
                refuse(QStringLiteral("the root element is not a UPnP device description"));
            sawRoot = true;
            // Elements of other namespaces (vendor extensions) are passed over whole.
            if (reader.namespaceUri() != deviceNs) {
                // Reads through the element's matching end, so nothing inside it reaches the
                // builder; continue then goes on to the next token.
                reader.skipCurrentElement();
                continue;
            }
            builder.start(reader.name().toString());
            break;
        case QXmlStreamReader::Characters:
            builder.text(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            builder.end();
            break;
        default:
            break;
        }
    }
    // On a reader error atEnd() turns true and the loop stops, so a malformed or truncated
    // document is reported here with its position.
    if (reader.hasError()) {
        refuse(QStringLiteral("XML error at line %1, column %2: %3")
                   .arg(reader.lineNumber())
                   .arg(reader.columnNumber())
                   .arg(reader.errorString()));
    }
    // Moves the finished tree out; the builder is not used afterwards.
    return builder.take();
}

} // namespace quor::detail
