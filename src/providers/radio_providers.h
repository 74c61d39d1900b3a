#pragma once

#include "async_value_notifier.h"
#include "core/registry.h"
#include "models/country.h"
#include "models/station.h"
#include "models/tag.h"
#include "paged_list.h"
#include "services/radio_api.h"

namespace halcyra {

using StationListNotifier = AsyncValueNotifier<QList<RadioStation>>;
using StationPages = PagedListController<RadioStation>;
// A text that screens share, such as the search field's query.
class TextNotifier : public Notifier<QString> {
public:
    using Notifier::Notifier;
    void set(QString text) { publish(std::move(text)); }
};

inline constexpr int stationsByTagPageSize = 100;
inline constexpr int stationsByCountryPageSize = 100;
inline constexpr int searchResultsPageSize = 50;
inline constexpr int similarStationsPageSize = 20;

extern const Provider<RadioApi> radioApiProvider;
extern const Provider<StationListNotifier> topVotedProvider;
extern const Provider<StationListNotifier> topClickedProvider;
extern const Provider<AsyncValueNotifier<QList<RadioTag>>> tagsProvider;
extern const Provider<AsyncValueNotifier<QList<RadioCountry>>> countriesProvider;

// Keyed by tag name, country name, search text and station identifier; each is dropped
// when nothing watches it, so coming back to a list starts from its first page.
extern const Family<StationPages, QString> stationsByTagProvider;
extern const Family<StationPages, QString> stationsByCountryProvider;
extern const Family<StationPages, QString> searchResultsProvider;
extern const Family<StationPages, QString> similarStationsProvider;

// The current station search text; initially "".
extern const Provider<TextNotifier> searchQueryProvider;

} // namespace halcyra
