/*
 * Maps a view's family name to one of the known keyed paged-list families and puts a registry
 * Watch on that family's entry behind the type-free PagedListWatch interface. FamilyWatch passes
 * current, refresh and the invalidation callback straight to Watch<T>, so a caller can keep one
 * entry alive without knowing its item type.
 */
#include "paged_list_families.h"

#include "podcast_providers.h"
#include "radio_providers.h"

namespace halcyra {

namespace {

template<typename T>
class FamilyWatch final : public PagedListWatch {
public:
    FamilyWatch(Registry &registry, const Family<T, QString> &family, const QString &key)
        : m_watch(registry, family, key)
    {
    }
    std::shared_ptr<PagedListAccess> current() const override { return m_watch.get(); }
    std::shared_ptr<PagedListAccess> refresh() override { return m_watch.refresh(); }
    void setOnInvalidated(std::function<void()> callback) override { m_watch.setOnInvalidated(std::move(callback)); }

private:
    Watch<T> m_watch;
};

template<typename T>
std::unique_ptr<PagedListWatch> watchFamily(Registry &registry, const Family<T, QString> &family, const QString &key)
{
    return std::make_unique<FamilyWatch<T>>(registry, family, key);
}

} // namespace

std::unique_ptr<PagedListWatch> watchPagedList(Registry &registry, const QString &family, const QString &key)
{
    // The four station families share one type, as a braced list of pointers requires, so one loop
    // covers them all, and the first name that matches wins.
    for (const auto *stations : {&stationsByTagProvider, &stationsByCountryProvider, &searchResultsProvider,
                                 &similarStationsProvider}) {
        if (stations->name == family)
            return watchFamily(registry, *stations, key);
    }
    if (family == podcastShowsProvider.name)
        return watchFamily(registry, podcastShowsProvider, key);
    if (family == podcastEpisodesProvider.name)
        return watchFamily(registry, podcastEpisodesProvider, key);
    return nullptr;
}

} // namespace halcyra
