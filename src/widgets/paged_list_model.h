#pragma once

#include "paged_list_layout.h"
#include "providers/paged_list_families.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class Registry;

// The rows of one keyed paged list (for example family "searchResults", key the search text)
// and every decision of its view, so that the QML only binds. Watching the list keeps it
// alive; when the model goes, the list is dropped.
class PagedListModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString family READ family WRITE setFamily NOTIFY sourceChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY sourceChanged)
    Q_PROPERTY(QString emptyText READ emptyText WRITE setEmptyText NOTIFY listStateChanged)
    Q_PROPERTY(bool hasLeadingRows READ hasLeadingRows WRITE setHasLeadingRows NOTIFY listStateChanged)
    Q_PROPERTY(bool hasTrailingRows READ hasTrailingRows WRITE setHasTrailingRows NOTIFY listStateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listStateChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY listStateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY listStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY listStateChanged)
    Q_PROPERTY(bool progressOnly READ progressOnly NOTIFY listStateChanged)
    Q_PROPERTY(bool showItemsHeading READ showItemsHeading NOTIFY listStateChanged)
    Q_PROPERTY(int footer READ footer NOTIFY listStateChanged)
    Q_PROPERTY(bool showMessage READ showMessage NOTIFY listStateChanged)
    Q_PROPERTY(QString message READ message NOTIFY listStateChanged)

public:
    // The footer as an int property (Qt 6.4 QML compares enums reliably only as ints).
    enum Footer { NoFooter, RetryButton, Progress, TrailingRows };
    Q_ENUM(Footer)
    enum Role { ItemRole = Qt::UserRole + 1 };

    explicit PagedListModel(QObject *parent = nullptr);
    ~PagedListModel() override;

    // The registry to watch; defaults to the app's registry.
    void setRegistry(Registry *registry);
    // Shows a list that the caller owns instead of a registry entry.
    void setList(std::shared_ptr<PagedListAccess> list);

    QString family() const { return m_family; }
    void setFamily(const QString &family);
    QString key() const { return m_key; }
    void setKey(const QString &key);
    QString emptyText() const { return m_emptyText; }
    void setEmptyText(const QString &text);
    bool hasLeadingRows() const { return m_hasLeadingRows; }
    void setHasLeadingRows(bool has);
    bool hasTrailingRows() const { return m_hasTrailingRows; }
    void setHasTrailingRows(bool has);

    bool loading() const { return m_summary.loading; }
    bool loadingMore() const { return m_summary.loadingMore; }
    bool hasMore() const { return m_summary.hasMore; }
    QString error() const { return m_summary.errorText; }
    bool progressOnly() const { return m_layout.progressOnly; }
    bool showItemsHeading() const { return m_layout.showItemsHeading; }
    int footer() const { return int(m_layout.footer); }
    bool showMessage() const { return m_layout.showMessage; }
    QString message() const { return m_layout.message; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void scrolled(double scrollOffset, double maxScrollExtent);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void retry() { loadMore(); }
    Q_INVOKABLE void reload();

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

Q_SIGNALS:
    void sourceChanged();
    void listStateChanged();

private:
    void rebind();
    void attach(std::shared_ptr<PagedListAccess> list);
    void onListChanged();
    void updateLayout();

    QPointer<Registry> m_registry;
    std::unique_ptr<PagedListWatch> m_watch;
    std::shared_ptr<PagedListAccess> m_list;
    QMetaObject::Connection m_listConnection;
    QString m_family;
    QString m_key;
    QString m_emptyText;
    bool m_hasLeadingRows = false;
    bool m_hasTrailingRows = false;
    bool m_complete = true;
    int m_rows = 0;
    PagedSummary m_summary;
    PagedListLayout m_layout;
};

} // namespace halcyra
