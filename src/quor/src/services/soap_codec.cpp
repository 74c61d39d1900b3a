// Envelope building and answer decoding of Service.
#include "service.h"

#include "quor/src/exceptions/quor_exceptions.h"
#include "quor/src/xml/dom_helpers.h"
#include "quor/src/xml/illegal_xml.h"

#include "core/errors.h"

namespace quor {

namespace {

// Makes a value safe as element text, e.g. "Rock & <Roll>" becomes "Rock &amp; &lt;Roll&gt;".
QString escapeArgumentValue(QString value)
{
    // The ampersand goes first so that the other replacements are not escaped twice.
    value.replace(u'&', QStringLiteral("&amp;"));
    value.replace(u'<', QStringLiteral("&lt;"));
    value.replace(u'>', QStringLiteral("&gt;"));
    value.replace(u'"', QStringLiteral("&quot;"));
    value.replace(u'\'', QStringLiteral("&apos;"));
    return value;
}

} // namespace

// Each argument becomes <Name>text</Name> in list order, e.g. InstanceID 0 and Speed "1" give
// "<InstanceID>0</InstanceID><Speed>1</Speed>".
QString Service::wrapArguments(const Arguments &args)
{
    QString xml;
    for (const auto &argument : args) {
        xml += u'<' + argument.name + u'>' + escapeArgumentValue(argumentText(argument.value))
            + QStringLiteral("</") + argument.name + u'>';
    }
    return xml;
}

Service::Command Service::buildCommand(const QString &action, const Arguments &args) const
{
    // The version is 1 for speaker services and the one read from the description for other
    // renderers.
    const QString version = QString::number(m_version);
    QString body = QStringLiteral(
        "<?xml version=\"1.0\"?>"
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<s:Body><u:{action} xmlns:u=\"urn:schemas-upnp-org:service:{serviceType}:{version}\">"
        "{arguments}</u:{action}></s:Body></s:Envelope>");
    // The arguments are substituted last, so a value that contains "{action}" or "{version}" is
    // not rewritten by the other replacements.
    body.replace(QStringLiteral("{action}"), action);
    body.replace(QStringLiteral("{serviceType}"), m_serviceType);
    body.replace(QStringLiteral("{version}"), version);
    body.replace(QStringLiteral("{arguments}"), wrapArguments(args));

    Command command;
    command.body = body;
    // For AVTransport version 1 and Play, SOAPACTION is
    // "urn:schemas-upnp-org:service:AVTransport:1#Play", with the quotation marks included.
    command.headers = {
        {"Content-Type", "text/xml; charset=\"utf-8\""},
        {"SOAPACTION", (u'"' + QStringLiteral("urn:schemas-upnp-org:service:") + m_serviceType + u':' + version
                        + u'#' + action + u'"').toUtf8()},
    };
    // Added after the two standard headers, so headers set by a subclass, such as
    // ContentDirectory's user agent, go out on every command.
    for (const auto &[name, value] : m_additionalHeaders)
        halcyra::setHeader(command.headers, name, value);
    return command;
}

Response Service::unwrapArguments(const QString &xml)
{
    QDomDocument document;
    try {
        // The first parse is strict; only if it fails is the text filtered and parsed again, and a
        // second failure passes on as FormatError.
        document = parseXml(xml);
    } catch (const halcyra::FormatError &) {
        // Speakers pass control characters from track titles straight into their answers.
        document = parseXml(filterIllegalXmlChars(xml));
    }
    // The Body is found by the SOAP envelope namespace anywhere in the document, whatever prefix
    // the device uses.
    const QDomElement body = firstDescendant(document, soapEnvelopeNs, QStringLiteral("Body"));
    if (body.isNull())
        throw halcyra::FormatError(QStringLiteral("No SOAP Body element in the answer"));
    // The first element in the Body is the action response, such as <u:PlayResponse>.
    const QDomElement actionResponse = body.firstChildElement();
    if (actionResponse.isNull())
        throw halcyra::FormatError(QStringLiteral("No action response element in the SOAP Body"));

    Response response;
    // Keys are local names without prefixes, e.g. <CurrentVolume>12</CurrentVolume> gives
    // "CurrentVolume" → "12"; a name that repeats keeps its last value.
    for (QDomElement child = actionResponse.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        response.insert(child.localName().isEmpty() ? child.tagName() : child.localName(), child.text());
    return response;
}

void Service::handleUpnpError(const QString &xml) const
{
    QDomDocument document;
    try {
        // No filtering retry here: a fault body that does not parse becomes UnknownQuorException
        // with the raw text.
        document = parseXml(xml);
    } catch (const halcyra::FormatError &) {
        throw UnknownQuorException(xml);
    }
    const QDomElement fault = firstDescendant(document, soapEnvelopeNs, QStringLiteral("Fault"));
    // A missing level gives a null element, and the lookups below then yield null too, so any gap
    // ends at the check for the code and description.
    const QDomElement detail = firstChildNamed(fault, QStringLiteral("detail"));
    const QDomElement upnpError = firstChildNamed(detail, QStringLiteral("UPnPError"));
    const QDomElement errorCode = firstChildNamed(upnpError, QStringLiteral("errorCode"));
    const QDomElement errorDescription = firstChildNamed(upnpError, QStringLiteral("errorDescription"));
    if (errorCode.isNull() || errorDescription.isNull())
        throw UnknownQuorException(xml);

    // A code that is not a number becomes 0, which the table lacks, so the device's own
    // description is used.
    bool isNumber = false;
    int code = errorCode.text().trimmed().toInt(&isNumber);
    if (!isNumber)
        code = 0;
    // Table text comes first: code 402 gives "Invalid Args", while a code that is not listed, such
    // as 701, gives the device's errorDescription.
    throw QuorUPnPException(m_upnpErrors.value(code, errorDescription.text()));
}

} // namespace quor
