#pragma once

#include "http/api_request.h"

#include <QJsonObject>

#include <optional>

namespace halcyra::server::json {

// The request body as a JSON object; 415 for a non-JSON content type, 400 for malformed JSON.
QJsonObject bodyObject(const ApiRequest &request);

// Field readers: a wrong type or a value out of bounds is a 422 naming the key.
QString optionalString(const QJsonObject &object, const QString &key, qsizetype maxLength);
QString requiredString(const QJsonObject &object, const QString &key, qsizetype maxLength);
std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key, qint64 min, qint64 max);
bool requiredBool(const QJsonObject &object, const QString &key);
QJsonObject requiredObject(const QJsonObject &object, const QString &key);

// "limit" and "offset" query parameters: absent gives the default, anything not a
// decimal number in range is a 400.
int queryInteger(const ApiRequest &request, const QString &key, int defaultValue, int min, int max);

// An http or https address (or empty when allowed); anything else is a 422.
void checkWebAddress(const QString &value, const QString &key, bool allowEmpty);

} // namespace halcyra::server::json
