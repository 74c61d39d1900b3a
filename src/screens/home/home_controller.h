#pragma once

#include "core/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace halcyra {

class AccountController;
class Registry;
class TextNotifier;

// The home screen's state and rules: the search toggle with its debounced query, the three
// tabs, where the add button shows, and the one-time move to the user's own stations.
class HomeController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString searchHint READ searchHint CONSTANT)
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString searchActionIcon READ searchActionIcon NOTIFY searchingChanged)
    Q_PROPERTY(QString searchActionLabel READ searchActionLabel NOTIFY searchingChanged)
    Q_PROPERTY(bool showAddButton READ showAddButton NOTIFY addButtonChanged)
    Q_PROPERTY(QString addButtonLabel READ addButtonLabel CONSTANT)
    // The screen the add button opens: the form of a new station of one's own.
    Q_PROPERTY(QString addStationRoute READ addStationRoute CONSTANT)
    // Under the title of a tab whose content is not here yet.
    Q_PROPERTY(QString placeholderNote READ placeholderNote CONSTANT)
    // The empty text of the station list that a country or tag opens.
    Q_PROPERTY(QString entryEmptyText READ entryEmptyText CONSTANT)
    // Whether the account is signed in, as the account itself says (the drawer's rule).
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
public:
    static constexpr std::chrono::milliseconds searchDebounce{180};
    enum Tab { BrowseTab, MyStationsTab, RecordingsTab };
    Q_ENUM(Tab)

    explicit HomeController(QObject *parent = nullptr);
    ~HomeController() override;

    void setRegistry(Registry *registry);

    QString title() const { return QStringLiteral("Halcyra Radio"); }
    QString searchHint() const { return QStringLiteral("Search stations..."); }
    QStringList tabLabels() const;
    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);
    bool searching() const { return m_searching; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString searchActionIcon() const;
    QString searchActionLabel() const;
    bool showAddButton() const { return m_currentTab == MyStationsTab && !m_searching; }
    QString addButtonLabel() const { return QStringLiteral("Add station"); }
    QString addStationRoute() const { return QStringLiteral("/station/edit"); }
    QString placeholderNote() const { return QStringLiteral("Coming soon."); }
    QString entryEmptyText() const { return QStringLiteral("No stations found"); }
    bool signedIn() const { return m_signedIn; }
    // Follows the account; set directly only where there is no registry.
    void setSignedIn(bool signedIn);
    bool switchedToMyStations() const { return m_switchedToMyStations; }

    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void closeSearch();

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

Q_SIGNALS:
    void currentTabChanged();
    void searchingChanged();
    void searchTextChanged();
    void addButtonChanged();
    void signedInChanged();

private:
    void setSearching(bool searching);
    void publishQuery(const QString &text);
    void maybeSwitchToMyStations();

    QPointer<Registry> m_registry;
    std::shared_ptr<TextNotifier> m_query;
    std::unique_ptr<AccountController> m_account;
    int m_currentTab = BrowseTab;
    bool m_searching = false;
    QString m_searchText;
    TimerHandle m_debounce;
    bool m_signedIn = false;
    bool m_switchedToMyStations = false;
    bool m_complete = true;
};

} // namespace halcyra
