#pragma once

#include "podcast_rules.h"
#include "show_list_model.h"

#include "core/scheduler.h"
#include "widgets/paged_list_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <memory>

namespace halcyra {

class PodcastDiscovery;
class Registry;

// The podcasts screen: search mode and its field, which sections the list shows around the
// catalogue (subscriptions, discovery), and adding shows by discovery, by address or by OPML,
// each with its notices. Opening a show goes through the navigation requests.
class PodcastsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PagedListModel *catalogue READ catalogue WRITE setCatalogue NOTIFY catalogueChanged)
    Q_PROPERTY(bool searchMode READ searchMode NOTIFY searchChanged)
    Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY searchChanged)
    Q_PROPERTY(QString listKey READ listKey NOTIFY searchChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY searchChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY sectionsChanged)
    Q_PROPERTY(bool showSubscribed READ showSubscribed NOTIFY sectionsChanged)
    Q_PROPERTY(QString itemsHeading READ itemsHeading NOTIFY sectionsChanged)
    Q_PROPERTY(bool discoveryVisible READ discoveryVisible NOTIFY sectionsChanged)
    Q_PROPERTY(bool discoveryHeaderShown READ discoveryHeaderShown NOTIFY sectionsChanged)
    Q_PROPERTY(bool discoveryProgressShown READ discoveryProgressShown NOTIFY sectionsChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
    Q_PROPERTY(ShowListModel *subscriptions READ subscriptions CONSTANT)
    Q_PROPERTY(ShowListModel *discovered READ discovered CONSTANT)
public:
    // The typing pause after which the search runs.
    static constexpr std::chrono::milliseconds searchDelay{180};
    // An OPML file larger than this is not read (5,000 shows take about 1 MB).
    static constexpr qint64 maxOpmlBytes = 16 * 1024 * 1024;

    explicit PodcastsController(QObject *parent = nullptr);
    ~PodcastsController() override;
    void setRegistry(Registry *registry);

    PagedListModel *catalogue() const { return m_catalogue; }
    void setCatalogue(PagedListModel *catalogue);
    bool searchMode() const { return m_searchMode; }
    QString fieldText() const { return m_fieldText; }
    void setFieldText(const QString &text);
    QString listKey() const;
    QString emptyText() const;
    bool signedIn() const;
    bool showSubscribed() const { return m_subscriptions.count() > 0; }
    QString itemsHeading() const;
    bool discoveryVisible() const { return m_discoverySection.visible; }
    bool discoveryHeaderShown() const { return m_discoverySection.showHeader; }
    bool discoveryProgressShown() const { return m_discoverySection.showProgress; }
    bool importing() const { return m_importing; }
    ShowListModel *subscriptions() { return &m_subscriptions; }
    ShowListModel *discovered() { return &m_discovered; }

    // After the screen's first frame: loads the subscriptions when signed in.
    Q_INVOKABLE void start();
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void openShow(const QVariant &show);
    // Whether the add-by-address dialog may open; says "Sign in to add podcasts" when not.
    Q_INVOKABLE bool mayAdd();
    Q_INVOKABLE void addByAddress(const QString &text);
    Q_INVOKABLE void addDiscovered(int row);
    Q_INVOKABLE void importOpml();

Q_SIGNALS:
    void catalogueChanged();
    void searchChanged();
    void sectionsChanged();
    void importingChanged();

private:
    QCoro::Task<> addFeed(QString address, QString source, QString failureText);
    QCoro::Task<> runImport();
    void setImporting(bool importing);
    void applySearchText(const QString &text);
    void refreshSections();
    void markCataloguesStale();
    void showNotice(const QString &text);

    QPointer<Registry> m_registry;
    QPointer<PagedListModel> m_catalogue;
    std::unique_ptr<PodcastDiscovery> m_discovery;
    bool m_searchMode = false;
    QString m_fieldText;
    QString m_appliedText; // the field's text when the search last ran
    bool m_importing = false;
    TimerHandle m_searchTimer;
    ShowListModel m_subscriptions;
    ShowListModel m_discovered;
    DiscoverySection m_discoverySection;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace halcyra
