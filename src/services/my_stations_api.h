#pragma once

#include "api_base.h"
#include "models/station.h"

#include <QJsonObject>

namespace halcyra {

// The signed-in listener's own stations on the service, and stream discovery for the form
// that makes them. Every call takes the access token, which goes out as "session" only when
// the client has no bearer token of its own. Any status outside 2xx is "HTTP <code>".
class MyStationsApi : public ApiBase {
public:
    using ApiBase::ApiBase;
    using Token = std::optional<QString>;

    // In the service's order (oldest first).
    QCoro::Task<QList<RadioStation>> list(Token token) const;
    // A new station under the station's own id (PUT); the stored record, with its version.
    QCoro::Task<RadioStation> create(Token token, RadioStation station) const;
    // Changes the station with that id (POST); the stored record.
    QCoro::Task<RadioStation> update(Token token, RadioStation station) const;
    // The service's "delete".
    QCoro::Task<> remove(Token token, QString stationuuid) const;
    // The candidate streams and facts the service found behind a website address, unchanged.
    QCoro::Task<QJsonObject> discoverStream(Token token, QString websiteAddress) const;

private:
    QUrl stationAddress(const QString &stationuuid, const Token &token) const;
    QCoro::Task<RadioStation> store(QByteArray method, Token token, RadioStation station) const;
};

} // namespace halcyra
