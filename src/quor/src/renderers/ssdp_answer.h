#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <optional>

namespace quor {

// The headers of one answer to an M-SEARCH that renderer discovery reads.
struct SsdpAnswer {
    QString searchTarget; // ST
    QString usn;          // USN
    QString server;       // SERVER
    QUrl location;        // LOCATION

    friend bool operator==(const SsdpAnswer &, const SsdpAnswer &) = default;
};

// The search for generic renderers: standard CRLF lines, unlike the speakers' own search.
QByteArray rendererSearchMessage();

// An "HTTP/1.1 200 OK" answer with its headers (names in any case), or none for anything else.
std::optional<SsdpAnswer> parseSsdpAnswer(const QByteArray &datagram);

// Empty when location may be fetched for an answer that came from sender: an http address
// on the sender's own literal IP address. Otherwise the reason to pass it over.
QString locationProblem(const QUrl &location, const QHostAddress &sender);

} // namespace quor
