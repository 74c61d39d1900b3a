#pragma once

#include "core/registry.h"
#include "core/scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace halcyra {

class AuthService;
class NoticeController;

// The frame's listeners over every screen: playback error and takeover notices as snack bars,
// the session-expired banner, automatic sign-in (after hydration and whenever the app comes
// back to the foreground) and the proactive token renewal. Lives as long as the frame.
class SessionPrompts : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr std::chrono::seconds renewBeforeExpiry{60};
    static constexpr std::chrono::seconds minimumRenewalDelay{5};
    static const QString sessionExpiredText;
    static const QString signInAction;
    static const QString dismissAction;

    // For QML: the app's registry.
    explicit SessionPrompts(QObject *parent = nullptr);
    SessionPrompts(Registry &registry, QObject *parent);
    ~SessionPrompts() override;

    // The delay of the proactive renewal for a token that expires at expiry.
    static std::chrono::milliseconds proactiveRefreshDelay(const QDateTime &now, const QDateTime &expiry);

    // The frame's two session hooks.
    void tryAutoLogin();
    void scheduleProactiveRefresh(const std::optional<QDateTime> &expiry);

    bool autoLoginInFlight() const { return m_autoLoginInFlight; }
    bool proactiveRefreshPending() const { return m_proactiveTimer.isActive(); }

private:
    void attach();
    void onAccountChanged();
    void onSessionExpiredChanged(bool expired);
    void onBannerAction(const QString &action);
    void showPlaybackNotice(const std::optional<QString> &text);
    void onApplicationStateChanged(Qt::ApplicationState state);
    static QCoro::Task<> runAutoLogin(QPointer<SessionPrompts> self, std::shared_ptr<AuthService> auth);

    Registry &m_registry;
    bool m_autoLoginInFlight = false;
    TimerHandle m_autoLoginAfterFrame;
    TimerHandle m_proactiveTimer;
};

} // namespace halcyra
