#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class FaviconCache;
class Registry;

// One view's station icon: the local copy to show once it is on disk, or the fallback when
// there is no address or it gives no usable image.
class FaviconSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    // Empty until the icon is on disk.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool fallback READ fallback NOTIFY sourceChanged)
public:
    explicit FaviconSource(QObject *parent = nullptr);
    ~FaviconSource() override;

    void setRegistry(Registry *registry);

    QString address() const { return m_address; }
    void setAddress(const QString &address);
    QUrl source() const { return m_source; }
    bool fallback() const { return m_fallback; }

    // The image at source could not be shown after all (for example it failed to decode).
    Q_INVOKABLE void imageFailed();

Q_SIGNALS:
    void addressChanged();
    void sourceChanged();

private:
    void request();
    void releaseCurrent();
    void settle(QUrl source, bool fallback);

    std::shared_ptr<FaviconCache> m_cache;
    QString m_address;
    QUrl m_pending;
    QUrl m_source;
    bool m_fallback = true;
};

} // namespace halcyra
