/*
 * Turns directory countries or tags into list rows, dropping those with no stations and tags
 * without a name, and keeping the input order.
 */
#include "browse_entries.h"

namespace halcyra {

QList<BrowseEntry> browseEntries(const QList<RadioCountry> &countries)
{
    QList<BrowseEntry> entries;
    for (const RadioCountry &country : countries)
        if (country.stationCount > 0)
            entries.append({.label = country.name, .count = country.stationCount});
    return entries;
}

QList<BrowseEntry> browseEntries(const QList<RadioTag> &tags)
{
    QList<BrowseEntry> entries;
    for (const RadioTag &tag : tags)
        if (tag.stationCount > 0 && !tag.name.isEmpty())
            entries.append({.label = tag.name, .count = tag.stationCount});
    return entries;
}

} // namespace halcyra
