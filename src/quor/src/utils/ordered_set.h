/*
 * Keeps items in a QList and refuses duplicates when inserting, so iteration and items() follow
 * first-insertion order.
 */
#pragma once

#include <QList>

namespace quor {

// A set that keeps insertion order; households hold a handful of speakers, so look-ups are linear.
template<typename T>
class OrderedSet {
public:
    OrderedSet() = default;
    // Duplicates in the list are dropped: {a, b, a} holds a then b.
    OrderedSet(std::initializer_list<T> items)
    {
        for (const T &item : items)
            insert(item);
    }

    // Returns false and leaves the set unchanged when the item is already present.
    bool insert(const T &item)
    {
        if (m_items.contains(item))
            return false;
        m_items.append(item);
        return true;
    }
    bool contains(const T &item) const { return m_items.contains(item); }
    void clear() { m_items.clear(); }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<T> &items() const { return m_items; }

    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

    // Order counts: a set holding a then b differs from one holding b then a.
    friend bool operator==(const OrderedSet &a, const OrderedSet &b) { return a.m_items == b.m_items; }

private:
    QList<T> m_items;
};

} // namespace quor
