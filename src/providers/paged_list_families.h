#pragma once

#include "core/registry.h"
#include "paged_list_access.h"

#include <memory>

namespace halcyra {

// A view's hold on one keyed paged list: keeps the entry alive and gives its current instance.
class PagedListWatch {
public:
    virtual ~PagedListWatch() = default;
    virtual std::shared_ptr<PagedListAccess> current() const = 0;
    virtual QString entryKey() const = 0;
};

// The paged lists that views can name: "stationsByTag", "stationsByCountry", "searchResults",
// "similarStations". Null for an unknown family.
std::unique_ptr<PagedListWatch> watchPagedList(Registry &registry, const QString &family, const QString &key);

} // namespace halcyra
