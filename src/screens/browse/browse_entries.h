#pragma once

#include "models/country.h"
#include "models/tag.h"

#include <QList>
#include <QString>

namespace halcyra {

// One row of the countries or tags list: what it shows and which stations it opens.
struct BrowseEntry {
    QString label;
    int count = 0;
    bool operator==(const BrowseEntry &) const = default;
};

// Countries with stations, in the order received.
QList<BrowseEntry> browseEntries(const QList<RadioCountry> &countries);
// Tags with stations and a name, in the order received.
QList<BrowseEntry> browseEntries(const QList<RadioTag> &tags);

} // namespace halcyra
