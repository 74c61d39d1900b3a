/*
 * Holds the directory browser's tab list and current tab, and records for each tab whether its
 * page has been made, so the view can build pages lazily. The first time a tab is chosen, its flag
 * is set and pagesMade is announced.
 */
#include "browse_tabs.h"

#include <QVariantMap>

namespace halcyra {

BrowseTabs::BrowseTabs(QObject *parent)
    : QObject(parent)
{
    // There is one flag per entry of tabs(), and m_made's size is the bound that setCurrentIndex
    // checks. The starting tab counts as made because it shows without ever being chosen.
    m_made.fill(false, tabs().size());
    m_made[m_currentIndex] = true;
}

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

void BrowseTabs::setCurrentIndex(int index)
{
    // Out-of-range and repeated indices change nothing and emit nothing; with four tabs, index 4
    // is ignored.
    if (index < 0 || index >= m_made.size() || index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
    if (!m_made[index]) {
        m_made[index] = true;
        Q_EMIT pagesMadeChanged();
    }
}

QVariantList BrowseTabs::pagesMade() const
{
    QVariantList made;
    for (const bool page : m_made)
        made.append(page);
    return made;
}

} // namespace halcyra
