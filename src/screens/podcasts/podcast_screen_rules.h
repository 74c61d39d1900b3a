/*
 * Exposes the podcast screens' fixed texts and two small rules to QML as a singleton. Each
 * CONSTANT property reads a static getter, and the two invokable methods pass straight through to
 * podcast_rules. The object holds no state, so the properties never notify and every call gives
 * the same answer for the same arguments.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The podcast screens' fixed texts and small rules, for QML to bind.
class PodcastScreenRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString searchHint READ searchHint CONSTANT)
    Q_PROPERTY(QString addByUrl READ addByUrl CONSTANT)
    Q_PROPERTY(QString importOpml READ importOpml CONSTANT)
    Q_PROPERTY(QString exportOpml READ exportOpml CONSTANT)
    Q_PROPERTY(QString subscribedHeader READ subscribedHeader CONSTANT)
    Q_PROPERTY(QString browseHeader READ browseHeader CONSTANT)
    Q_PROPERTY(QString inCatalogHeader READ inCatalogHeader CONSTANT)
    Q_PROPERTY(QString discoverHeader READ discoverHeader CONSTANT)
    Q_PROPERTY(QString addTooltip READ addTooltip CONSTANT)
    Q_PROPERTY(QString addDialogTitle READ addDialogTitle CONSTANT)
    Q_PROPERTY(QString addDialogHint READ addDialogHint CONSTANT)
    Q_PROPERTY(QString episodesSection READ episodesSection CONSTANT)
public:
    using QObject::QObject;

    // These getters are static because they use no instance state; C++ can read the texts without
    // the singleton, and QML reads them through the properties above.
    static QString title();
    static QString searchHint();
    static QString addByUrl();
    static QString importOpml();
    static QString exportOpml();
    static QString subscribedHeader();
    static QString browseHeader();
    static QString inCatalogHeader();
    static QString discoverHeader();
    static QString addTooltip();
    static QString addDialogTitle();
    static QString addDialogHint();
    static QString episodesSection();

    // "Ada Radio • 12 episodes" under a show's title.
    Q_INVOKABLE QString showSubtitle(const QString &author, int episodeCount) const;
    // True when the artwork should show its placeholder instead of an image; QML passes the
    // address and whether loading failed.
    Q_INVOKABLE bool artShowsPlaceholder(const QString &address, bool loadFailed) const;
};

} // namespace halcyra
