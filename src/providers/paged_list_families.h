#pragma once

#include "core/registry.h"
#include "paged_list_access.h"

#include <functional>
#include <memory>

namespace halcyra {

// A view's hold on one keyed paged list: keeps the entry alive and holds the instance it read.
class PagedListWatch {
public:
    virtual ~PagedListWatch() = default;
    virtual std::shared_ptr<PagedListAccess> current() const = 0;
    // Moves to the entry's current instance, building it afresh if it was dropped.
    virtual std::shared_ptr<PagedListAccess> refresh() = 0;
    // Called (inside the registry's drop) after the entry's instance was dropped.
    virtual void setOnInvalidated(std::function<void()> callback) = 0;
};

// The paged lists that views can name: "stationsByTag", "stationsByCountry", "searchResults",
// "similarStations", "podcastShows", "podcastEpisodes". Null for an unknown family.
std::unique_ptr<PagedListWatch> watchPagedList(Registry &registry, const QString &family, const QString &key);

} // namespace halcyra
