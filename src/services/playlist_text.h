#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// The text handling that playlist reading and writing share.
namespace halcyra::PlaylistText {

// The file's text: UTF-16 after its byte order mark, UTF-8 (a leading mark dropped), or
// Latin-1 when the bytes are not UTF-8 (older M3U files). None for binary data.
std::optional<QString> decode(QByteArrayView bytes);
// Lines ended by LF, CRLF or CR.
QStringList lines(const QString &text);
// The title of an "#EXTINF:" line: what follows the first comma outside quoted attributes.
QString extinfTitle(const QString &line);
// One line of text without control characters, blanks collapsed, cut to `maximumLength`
// (never inside a surrogate pair).
QString cleanTitle(const QString &title, int maximumLength);
// An address as a row shows it: trimmed, on one line, cut for display.
QString shownAddress(const QString &written);

} // namespace halcyra::PlaylistText
