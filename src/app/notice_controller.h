#pragma once

#include "core/registry.h"
#include "core/scheduler.h"

#include <QObject>
#include <QQueue>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class QQmlEngine;
class QJSEngine;

namespace halcyra {

// The window's one notice area, decided here and drawn by NoticeArea.qml: snack bars at
// the bottom, shown one at a time for snackBarDuration each, and one banner at the top.
// Time runs on the scheduler, so tests move it by hand.
class NoticeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString snackBarText READ snackBarText NOTIFY snackBarChanged)
    Q_PROPERTY(bool snackBarVisible READ snackBarVisible NOTIFY snackBarChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY bannerChanged)
    // Labels of the banner's buttons, in order; triggerBannerAction(label) reports a press.
    Q_PROPERTY(QStringList bannerActions READ bannerActions NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerIcon READ bannerIcon NOTIFY bannerChanged)
public:
    static constexpr std::chrono::milliseconds snackBarDuration{4000};

    // No default constructor: Qt 6.4 would build QML's singleton with it instead of
    // calling create(), leaving QML with an instance of its own.
    explicit NoticeController(QObject *parent) : QObject(parent) { }
    // The registry's instance, for QML; the registry keeps ownership.
    static NoticeController *create(QQmlEngine *, QJSEngine *);

    QString snackBarText() const { return m_current; }
    bool snackBarVisible() const { return !m_current.isEmpty(); }
    QString bannerText() const { return m_banner; }
    bool bannerVisible() const { return !m_banner.isEmpty(); }
    QStringList bannerActions() const { return m_bannerActions; }
    QString bannerIcon() const { return m_bannerIcon; }
    int queuedSnackBars() const { return int(m_queue.size()); }

    // Shows text now, or after the snack bars already waiting.
    Q_INVOKABLE void showSnackBar(const QString &text);
    // Hides the snack bar shown now; the next waiting one follows.
    Q_INVOKABLE void hideCurrentSnackBar();
    // Shows text at once in place of the one shown now, ahead of any waiting ones.
    Q_INVOKABLE void replaceSnackBar(const QString &text);
    // Removes every snack bar, shown and waiting.
    Q_INVOKABLE void clearSnackBars();

    // One banner at a time: a new one replaces the one shown.
    Q_INVOKABLE void showBanner(const QString &text);
    void showBanner(const QString &text, const QStringList &actions, const QString &icon);
    Q_INVOKABLE void hideBanner();
    // A press on one of the banner's buttons; the banner's owner decides what it does.
    Q_INVOKABLE void triggerBannerAction(const QString &action);

Q_SIGNALS:
    void snackBarChanged();
    void bannerChanged();
    void bannerActionTriggered(const QString &action);

private:
    void showNext();
    void setCurrent(const QString &text);

    QString m_current;
    QQueue<QString> m_queue;
    TimerHandle m_hideTimer;
    QString m_banner;
    QStringList m_bannerActions;
    QString m_bannerIcon;
};

extern const Provider<NoticeController> noticeControllerProvider;

} // namespace halcyra
