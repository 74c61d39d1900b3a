#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace halcyra {

using FormFields = QList<QPair<QString, QString>>;

// application/x-www-form-urlencoded as browsers write it: alphanumerics and "*-._" stay,
// a space becomes "+", every other UTF-8 byte becomes %XX. Fields keep their order.
QByteArray formEncode(const FormFields &fields);

// The reverse, for a URL's query: "+" reads as a space; a key without "=" has an empty value.
FormFields formDecode(QByteArrayView encoded);

// byteCount bytes from the system's secure random source, base64url without padding
// (state, PKCE verifier).
QString randomBase64Url(int byteCount);

// The value of the first field with that key, or none.
std::optional<QString> formValue(const FormFields &fields, const QString &key);

} // namespace halcyra
