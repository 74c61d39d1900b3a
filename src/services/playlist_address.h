#pragma once

#include <QString>
#include <QUrl>

#include <variant>

namespace halcyra::PlaylistAddress {

// The service keeps station addresses up to this many characters.
inline constexpr int maximumLength = 2048;

// The address of an entry checked the way the service checks a station's: absolute, http or
// https, with a host, valid in strict parsing. Either the address or why it was refused.
std::variant<QUrl, QString> check(const QString &written);

// Two entries name one station when their keys are equal: scheme and host in lower case, an
// empty path as "/", the default port dropped.
QString key(const QUrl &address);

} // namespace halcyra::PlaylistAddress
