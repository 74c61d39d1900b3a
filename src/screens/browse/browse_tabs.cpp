#include "browse_tabs.h"

#include <QVariantMap>

namespace halcyra {

QVariantList BrowseTabs::tabs() const
{
    const auto tab = [](const char *label, const char *kind, const char *source) {
        return QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("kind"), QString::fromUtf8(kind)},
                           {QStringLiteral("source"), QString::fromUtf8(source)}};
    };
    return {tab("Top Voted", "stations", "topVoted"), tab("Trending", "stations", "topClicked"),
            tab("Countries", "entries", "countries"), tab("Tags", "entries", "tags")};
}

} // namespace halcyra
