#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The directory browser's tabs, in order: [{label, kind, source}], kind "stations" for a
// whole station list and "entries" for a list of countries or tags that lead to stations.
// A tab's page is made the first time the tab is chosen, and then kept: its list keeps its
// place, and a tab never looked at loads nothing.
class BrowseTabs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    // One flag per tab: whether its page is made.
    Q_PROPERTY(QVariantList pagesMade READ pagesMade NOTIFY pagesMadeChanged)
public:
    explicit BrowseTabs(QObject *parent = nullptr);
    QVariantList tabs() const;
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    QVariantList pagesMade() const;

Q_SIGNALS:
    void currentIndexChanged();
    void pagesMadeChanged();

private:
    int m_currentIndex = 0;
    QList<bool> m_made;
};

} // namespace halcyra
