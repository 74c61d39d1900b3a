#pragma once

#include "api_base.h"
#include "models/country.h"
#include "models/station.h"
#include "models/tag.h"

namespace halcyra {

// The service path under which the directory and live radio (relay, mirrors) answer.
inline const QString radioApiPrefix = QStringLiteral("/api/radio");

// The station directory, reached through the service under "/api/radio". It has no bearer
// token of its own: the calls that need one take it per call.
class RadioApi : public ApiBase {
public:
    using ApiBase::ApiBase;
    using Token = std::optional<QString>;

    QCoro::Task<QList<RadioStation>> stationsByTag(QString tag, int limit, int offset) const;
    QCoro::Task<QList<RadioStation>> stationsByCountry(QString country, int limit, int offset) const;
    QCoro::Task<QList<RadioTag>> tags() const;
    QCoro::Task<QList<RadioCountry>> countries() const;
    QCoro::Task<QList<RadioStation>> topClicked() const;
    QCoro::Task<QList<RadioStation>> topVoted() const;
    // "q" is sent only for a non-empty text.
    QCoro::Task<QList<RadioStation>> searchStations(Token token, int limit, int offset, QString q) const;
    QCoro::Task<QList<RadioStation>> similarStations(QString stationuuid, Token token, int limit, int offset) const;

    // Counts a play. Fire and forget: the reply is not checked.
    QCoro::Task<> registerClick(QString stationuuid) const;

    // One path segment, with "/", spaces and everything but unreserved characters encoded;
    // ArgumentError for "." and "..".
    static QString pathComponent(const QString &value);

private:
    template<typename T>
    QCoro::Task<QList<T>> list(QString path, QueryParameters query, Token token) const;
};

} // namespace halcyra
