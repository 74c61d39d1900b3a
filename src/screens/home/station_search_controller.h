#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class Registry;
class TextNotifier;

// What the search results show: the hint while the query is empty, else the results of the
// query (the paged list keyed by it).
class StationSearchController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool showHint READ showHint NOTIFY queryChanged)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    explicit StationSearchController(QObject *parent = nullptr);
    ~StationSearchController() override;

    void setRegistry(Registry *registry);

    QString query() const { return m_query; }
    bool showHint() const { return m_query.isEmpty(); }
    QString hint() const { return QStringLiteral("Type to search stations"); }
    QString emptyText() const { return QStringLiteral("No stations found"); }

Q_SIGNALS:
    void queryChanged();

private:
    void update();

    std::shared_ptr<TextNotifier> m_notifier;
    QMetaObject::Connection m_connection;
    QString m_query;
};

} // namespace halcyra
