/*
 * Manages the listener's stations on the service: each call builds its address from
 * "/api/my-stations" (plus the encoded station id where one is named) with the token, sends it
 * through ApiBase and decodes the reply. create and update share store and differ only in the HTTP
 * method; discoverStream posts a website address under the radio API prefix and returns the reply
 * object unchanged.
 */
#include "my_stations_api.h"

#include "radio_api.h"

#include "core/json_read.h"

#include <QJsonDocument>

namespace halcyra {

namespace {
const QString myStationsPath = QStringLiteral("/api/my-stations");
} // namespace

QUrl MyStationsApi::stationAddress(const QString &stationuuid, const Token &token) const
{
    // Encoded as one segment: an id from a file or another device must not reach another path.
    return uri(myStationsPath + u'/' + RadioApi::pathComponent(stationuuid), {}, token);
}

QCoro::Task<QList<RadioStation>> MyStationsApi::list(Token token) const
{
    const HttpResponse response = co_await get(uri(myStationsPath, {}, token));
    // Each element of the reply goes through RadioStation::fromJson.
    co_return decodeList<RadioStation>(response, &RadioStation::fromJson);
}

QCoro::Task<RadioStation> MyStationsApi::store(QByteArray method, Token token, RadioStation station) const
{
    const QUrl address = stationAddress(station.stationuuid, token);
    // The id in the path comes from station.stationuuid, and the body is the station's own JSON.
    const HttpResponse response = co_await send(std::move(method), address, QString::fromUtf8(station.toJson()));
    check(response);
    co_return RadioStation::fromJson(json::parseObject(response.body));
}

QCoro::Task<RadioStation> MyStationsApi::create(Token token, RadioStation station) const
{
    // PUT creates and POST updates; everything else about the two calls is shared.
    co_return co_await store("PUT", std::move(token), std::move(station));
}

QCoro::Task<RadioStation> MyStationsApi::update(Token token, RadioStation station) const
{
    co_return co_await store("POST", std::move(token), std::move(station));
}

QCoro::Task<> MyStationsApi::remove(Token token, QString stationuuid) const
{
    const HttpResponse response = co_await send("DELETE", stationAddress(stationuuid, token));
    check(response);
}

QCoro::Task<QJsonObject> MyStationsApi::discoverStream(Token token, QString websiteAddress) const
{
    // The body is a single "url" field in compact JSON.
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("url"), websiteAddress}}).toJson(QJsonDocument::Compact);
    const HttpResponse response =
            co_await send("POST", uri(radioApiPrefix + QStringLiteral("/discover-stream"), {}, token), QString::fromUtf8(body));
    check(response);
    co_return json::parseObject(response.body);
}

} // namespace halcyra
