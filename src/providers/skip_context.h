#pragma once

#include <QList>

#include <optional>

namespace halcyra {

// A list to skip within and the place of the current item in it. The list is kept only
// when the current item is in it: skipping needs a place to start from.
template<typename Item>
class SkipList {
public:
    SkipList() = default;
    // `same` tells whether two items are the same one (by their identifiers).
    template<typename Same>
    static SkipList around(QList<Item> items, const Item &current, Same same)
    {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (same(items.at(i), current)) {
                SkipList list;
                list.m_items = std::move(items);
                list.m_position = int(i);
                return list;
            }
        }
        return {};
    }

    const QList<Item> &items() const { return m_items; }
    int position() const { return m_position; }
    qsizetype size() const { return m_items.size(); }
    bool hasPosition() const { return m_position >= 0; }
    // The position this many steps on, wrapped into the list; the list must not be empty.
    int wrapped(int step) const
    {
        const int count = int(m_items.size());
        return ((m_position + step) % count + count) % count;
    }

private:
    QList<Item> m_items;
    int m_position = -1;
};

// What a skip leads to: an item of one of the lists, or nothing.
struct SkipMove {
    enum class Kind { none, station, episode, recording };
    Kind kind = Kind::none;
    int position = -1;
    bool operator==(const SkipMove &) const = default;
};

// The lists next and previous move within: at most one of them is in use at a time, and
// setting one clears the others. Recording is the recordings' record type; it only needs
// to be copyable here.
template<typename Station, typename Episode, typename Show, typename Recording>
struct SkipContextOf {
    SkipList<Station> stations;
    SkipList<Episode> episodes;
    std::optional<Show> show;
    SkipList<Recording> recordings;

    void clear() { *this = {}; }
    bool canSkip() const { return stations.size() > 1 || episodes.size() > 1 || recordings.size() > 1; }

    // step: +1 for next, -1 for previous. Stations move forward through their list, while
    // episodes and recordings move backward through theirs (their lists are shown newest
    // first, so next is the newer one). Every list wraps round at both ends.
    SkipMove move(int step) const
    {
        if (stations.size() >= 2 && stations.hasPosition())
            return {SkipMove::Kind::station, stations.wrapped(step)};
        if (episodes.size() > 1 && episodes.hasPosition() && show)
            return {SkipMove::Kind::episode, episodes.wrapped(-step)};
        if (recordings.size() > 1 && recordings.hasPosition())
            return {SkipMove::Kind::recording, recordings.wrapped(-step)};
        return {};
    }
};

// Stands for the recordings' record until recordings are played.
struct NoRecording {
    bool operator==(const NoRecording &) const = default;
};

} // namespace halcyra
