/*
 * Builds the SSDP search for UPnP MediaRenderer devices, reads the headers of each answer
 * datagram, and decides whether the description address an answer names may be fetched.
 * rendererSearchMessage gives the datagram to multicast. parseSsdpAnswer turns a received datagram
 * into an SsdpAnswer only when it is a 200 status answer that names a LOCATION. locationProblem
 * then checks that location against the address the datagram came from, so an answer can only
 * point at the host that sent it. Nothing here keeps state between calls.
 */
#include "ssdp_answer.h"

namespace quor {

namespace {

// An answer is a few hundred bytes; anything far larger is not one.
constexpr qsizetype maxAnswerBytes = 8192;

} // namespace

QByteArray rendererSearchMessage()
{
    // The standard SSDP multicast group and port; MX: 1 lets devices spread their answers over up
    // to one second, and the empty line ends the headers.
    return QByteArrayLiteral("M-SEARCH * HTTP/1.1\r\n"
                             "HOST: 239.255.255.250:1900\r\n"
                             "MAN: \"ssdp:discover\"\r\n"
                             "MX: 1\r\n"
                             "ST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
                             "\r\n");
}

std::optional<SsdpAnswer> parseSsdpAnswer(const QByteArray &datagram)
{
    // Oversized datagrams are refused before any splitting work is done.
    if (datagram.size() > maxAnswerBytes)
        return std::nullopt;
    // Splitting on LF alone and trimming each line drops the CR, so both CRLF and bare LF answers
    // parse.
    const QList<QByteArray> lines = datagram.split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    // "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200" and "OK" and passes; a NOTIFY line or
    // "HTTP/1.1 404 Not Found" is refused.
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || status[1] != "200")
        return std::nullopt;
    SsdpAnswer answer;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // Upper-casing makes header names match in any case; a header that repeats keeps its last
        // value.
        const QByteArray name = line.left(colon).trimmed().toUpper();
        const QString value = QString::fromUtf8(line.mid(colon + 1).trimmed());
        if (name == "ST")
            answer.searchTarget = value;
        else if (name == "USN")
            answer.usn = value;
        else if (name == "SERVER")
            answer.server = value;
        else if (name == "LOCATION")
            answer.location = QUrl(value, QUrl::StrictMode);
    }
    // An answer with no description address gives nothing to fetch.
    if (answer.location.isEmpty())
        return std::nullopt;
    return answer;
}

QString locationProblem(const QUrl &location, const QHostAddress &sender)
{
    // Only plain http is accepted; https, file or an address that failed strict parsing is
    // refused.
    if (!location.isValid() || location.scheme() != u"http")
        return QStringLiteral("its description address is not an http address");
    if (!location.userInfo().isEmpty())
        return QStringLiteral("its description address carries user information");
    const QHostAddress host(location.host());
    if (host.isNull() || !host.isEqual(sender, QHostAddress::TolerantConversion))
        return QStringLiteral("its description address is not on the answering host");
    return {};
}

} // namespace quor
