#pragma once

#include "core/registry.h"
#include "core/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <memory>

namespace halcyra {

class AuthService;
class MarlowenNotifier;
class NoticeController;

// What the account's views show and do: the drawer's entries and their actions, the
// sign-in dialog, sign-out, and the settings screen. The views only bind to this.
class AccountController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The section the drawer is shown from: "radio", "podcasts" or anything else.
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    // The user's name when signed in and known, else empty.
    Q_PROPERTY(QString userName READ userName NOTIFY accountChanged)
    // [{key, label, icon, current}] from top to bottom.
    Q_PROPERTY(QVariantList drawerEntries READ drawerEntries NOTIFY accountChanged)
    Q_PROPERTY(int themeModeIndex READ themeModeIndex NOTIFY accountChanged)
    Q_PROPERTY(QStringList themeModeLabels READ themeModeLabels CONSTANT)
    Q_PROPERTY(QStringList themeModeIcons READ themeModeIcons CONSTANT)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit AccountController(QObject *parent = nullptr);
    AccountController(Registry &registry, QObject *parent);
    ~AccountController() override;

    QString section() const { return m_section; }
    void setSection(const QString &section);
    bool signedIn() const;
    QString userName() const;
    QVariantList drawerEntries() const;
    int themeModeIndex() const;
    static QStringList themeModeLabels();
    static QStringList themeModeIcons();
    bool signingIn() const { return m_signingIn; }
    static QVariantMap texts();

    // What a tap on a drawer entry does: {closeDrawer, route, popToRoot, confirmLogout, signIn}.
    Q_INVOKABLE QVariantMap activate(const QString &key) const;
    static QVariantMap actionFor(const QString &key, const QString &section, bool signedIn);
    static QVariantList entriesFor(const QString &section, bool signedIn);

    // Starts one interactive sign-in; a failure becomes the notice "Login failed: " + its
    // text form, even after the dialog (or this controller) is gone.
    Q_INVOKABLE void login();
    Q_INVOKABLE void logout();
    // The logout dialog's answer: the drawer closes first (closeDrawerRequested), then the
    // listener is signed out, so the drawer's entries do not change under a closing drawer.
    Q_INVOKABLE void confirmLogout();
    Q_INVOKABLE void setThemeModeIndex(int index);
    Q_INVOKABLE void openChangePassword();
    Q_INVOKABLE void openSecuritySettings();

    static QUrl changePasswordUrl(const QString &identityProviderUrl);
    static QUrl securitySettingsUrl(const QString &identityProviderUrl);

Q_SIGNALS:
    void sectionChanged();
    void accountChanged();
    void signingInChanged();
    // The sign-in started by login() ended, either way.
    void signInFinished(bool succeeded);
    void closeDrawerRequested();

private:
    void onStateChanged();
    void watchExpiry();
    void openAccountPage(const QUrl &url);
    static QCoro::Task<> runLogin(QPointer<AccountController> self, std::shared_ptr<AuthService> auth,
                                  std::shared_ptr<NoticeController> notices);
    static QCoro::Task<> runLogout(std::shared_ptr<AuthService> auth, std::shared_ptr<NoticeController> notices);

    Registry &m_registry;
    std::shared_ptr<MarlowenNotifier> m_account;
    QString m_section;
    bool m_signingIn = false;
    TimerHandle m_expiryTimer;
};

} // namespace halcyra
