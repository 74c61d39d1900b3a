/*
 * Turns the shared account state into what QML binds to, and passes the views' actions to the auth
 * service. It reads the MarlowenNotifier once from the registry and emits accountChanged again
 * whenever the notifier's state changes. It also arms a one-shot timer so that signed-in views
 * refresh when the token expires. The drawer's entries and actions come from static functions of
 * section and signed-in state. Sign-in and sign-out run as started coroutines that hold their
 * services by shared pointer, so they can finish after the controller is gone.
 */
#include "account_controller.h"

#include "app/notice_controller.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"
#include "platform/platform.h"
#include "providers/app_settings_provider.h"

#include <QPointer>
#include <QUrlQuery>

namespace halcyra {

namespace {
const QString loginFailedPrefix = QStringLiteral("Login failed: ");
const QString logoutFailedPrefix = QStringLiteral("Logout failed: ");
// This order matches themeModeLabels and themeModeIcons, and an index into it is what the settings
// screen sends back.
constexpr ThemeMode themeModes[] = {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark};

QVariantMap entry(const QString &key, const QString &label, const QString &icon, bool current = false)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}, {QStringLiteral("icon"), icon},
            {QStringLiteral("current"), current}};
}
} // namespace

AccountController::AccountController(QObject *parent)
    : AccountController(*Registry::instance(), parent)
{
}

AccountController::AccountController(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_account(registry.read(storeProvider))
{
    // The notifier pointer is taken once at construction; every later change arrives through
    // stateChanged.
    connect(m_account.get(), &NotifierBase::stateChanged, this, &AccountController::onStateChanged);
    // Arms the timer for a session that already exists when the controller is made.
    watchExpiry();
}

AccountController::~AccountController() = default;

void AccountController::setSection(const QString &section)
{
    if (section == m_section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
    // accountChanged is emitted too, because drawerEntries depends on the section for its current
    // flags.
    Q_EMIT accountChanged();
}

bool AccountController::signedIn() const
{
    return m_account->state().isOidcAuthenticated();
}

QString AccountController::userName() const
{
    return signedIn() ? m_account->state().user.username.value_or(QString()) : QString();
}

QVariantList AccountController::drawerEntries() const
{
    return entriesFor(m_section, signedIn());
}

QVariantList AccountController::entriesFor(const QString &section, bool signedIn)
{
    // Only the radio and podcasts entries can be marked current; the last entry is Logout when
    // signed in and Login otherwise.
    return {
            entry(QStringLiteral("radio"), QStringLiteral("Radio"), QStringLiteral("radio"), section == u"radio"),
            entry(QStringLiteral("podcasts"), QStringLiteral("Podcasts"), QStringLiteral("podcast"), section == u"podcasts"),
            entry(QStringLiteral("history"), QStringLiteral("History"), QStringLiteral("history")),
            entry(QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("settings")),
            entry(QStringLiteral("about"), QStringLiteral("About"), QStringLiteral("info")),
            signedIn ? entry(QStringLiteral("logout"), QStringLiteral("Logout"), QStringLiteral("logout"))
                     : entry(QStringLiteral("login"), QStringLiteral("Login"), QStringLiteral("login")),
    };
}

QVariantMap AccountController::activate(const QString &key) const
{
    return actionFor(key, m_section, signedIn());
}

QVariantMap AccountController::actionFor(const QString &key, const QString &section, bool signedIn)
{
    QVariantMap action{{QStringLiteral("closeDrawer"), true},     {QStringLiteral("route"), QString()},
                       {QStringLiteral("popToRoot"), false},       {QStringLiteral("confirmLogout"), false},
                       {QStringLiteral("signIn"), false}};
    if (key == u"radio") {
        // Example: from "podcasts" the radio entry pops to the root; from "radio" it only closes
        // the drawer.
        action[QStringLiteral("popToRoot")] = section != u"radio";
    } else if (key == u"podcasts") {
        // From "podcasts" itself the route stays empty, so the tap just closes the drawer.
        if (section != u"podcasts")
            action[QStringLiteral("route")] = QStringLiteral("/podcasts");
    } else if (key == u"settings" || key == u"about" || key == u"history") {
        action[QStringLiteral("route")] = QString(u'/' + key);
    } else if (key == u"logout" && signedIn) {
        // The drawer closes only once the user confirms.
        action[QStringLiteral("closeDrawer")] = false;
        action[QStringLiteral("confirmLogout")] = true;
    } else if (key == u"login" && !signedIn) {
        action[QStringLiteral("signIn")] = true;
    }
    // A logout tap while signed out, a login tap while signed in, or an unknown key keeps the
    // defaults: close the drawer and nothing else.
    return action;
}

int AccountController::themeModeIndex() const
{
    const ThemeMode mode = m_account->state().settings.themeMode;
    for (int i = 0; i < int(std::size(themeModes)); ++i) {
        if (themeModes[i] == mode)
            return i;
    }
    // A mode outside the table shows as index 0, System.
    return 0;
}

QStringList AccountController::themeModeLabels()
{
    return {QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")};
}

QStringList AccountController::themeModeIcons()
{
    return {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
}

QVariantMap AccountController::texts()
{
    return {
            {QStringLiteral("appTitle"), QStringLiteral("Halcyra Radio")},
            {QStringLiteral("logoutTitle"), QStringLiteral("Logout")},
            {QStringLiteral("logoutQuestion"), QStringLiteral("Are you sure you want to log out?")},
            {QStringLiteral("logoutConfirm"), QStringLiteral("Logout")},
            {QStringLiteral("cancel"), QStringLiteral("Cancel")},
            {QStringLiteral("waiting"), QStringLiteral("Waiting for authentication...")},
            {QStringLiteral("waitingHint"), QStringLiteral("Complete sign-in in your browser, then return here.")},
            {QStringLiteral("settingsTitle"), QStringLiteral("Settings")},
            {QStringLiteral("appearance"), QStringLiteral("Appearance")},
            {QStringLiteral("account"), QStringLiteral("Account")},
            {QStringLiteral("changePassword"), QStringLiteral("Change Password")},
            {QStringLiteral("securitySettings"), QStringLiteral("Security Settings")},
            {QStringLiteral("signedOutHint"), QStringLiteral("Log in to manage your account.")},
    };
}

void AccountController::login()
{
    // A second call while one sign-in runs is ignored, so at most one sign-in runs from this
    // controller.
    if (m_signingIn)
        return;
    m_signingIn = true;
    Q_EMIT signingInChanged();
    // The task is started, not awaited. The QPointer lets it notice a destroyed controller, and
    // the shared pointers keep the services alive until it ends.
    runLogin(QPointer<AccountController>(this), m_registry.read(authServiceProvider),
             m_registry.read(noticeControllerProvider));
}

QCoro::Task<> AccountController::runLogin(QPointer<AccountController> self, std::shared_ptr<AuthService> auth,
                                          std::shared_ptr<NoticeController> notices)
{
    bool succeeded = true;
    try {
        co_await auth->loginOidc();
    } catch (...) {
        succeeded = false;
        // Secrets are redacted from the error text before it reaches the notice.
        notices->replaceSnackBar(loginFailedPrefix + redactSecrets(errorText(std::current_exception())));
    }
    // The notice above is shown even when the controller is gone; only the controller's own state
    // and signals are skipped.
    if (!self)
        co_return;
    self->m_signingIn = false;
    Q_EMIT self->signingInChanged();
    Q_EMIT self->signInFinished(succeeded);
}

void AccountController::logout()
{
    // Started without waiting and with no pointer back to the controller, so sign-out completes
    // and reports failures even if the controller is destroyed.
    runLogout(m_registry.read(authServiceProvider), m_registry.read(noticeControllerProvider));
}

void AccountController::confirmLogout()
{
    Q_EMIT closeDrawerRequested();
    logout();
}

QCoro::Task<> AccountController::runLogout(std::shared_ptr<AuthService> auth, std::shared_ptr<NoticeController> notices)
{
    try {
        co_await auth->logoutOidc();
    } catch (...) {
        notices->replaceSnackBar(logoutFailedPrefix + errorText(std::current_exception()));
    }
}

void AccountController::setThemeModeIndex(int index)
{
    // Out-of-range indexes such as -1 or 3 are ignored.
    if (index < 0 || index >= int(std::size(themeModes)))
        return;
    // The index is not stored here; themeModeIndex reads it back from the notifier's state.
    m_account->setThemeMode(themeModes[index]);
}

QUrl AccountController::changePasswordUrl(const QString &identityProviderUrl)
{
    return QUrl(identityProviderUrl + QStringLiteral("/ui/console/users/me/password"));
}

QUrl AccountController::securitySettingsUrl(const QString &identityProviderUrl)
{
    QUrl url(identityProviderUrl + QStringLiteral("/ui/console/users/me"));
    url.setQuery(QUrlQuery{{QStringLiteral("id"), QStringLiteral("security")}});
    return url;
}

void AccountController::openChangePassword()
{
    openAccountPage(changePasswordUrl(m_registry.read(appSettingsProvider)->identityProviderUrl));
}

void AccountController::openSecuritySettings()
{
    openAccountPage(securitySettingsUrl(m_registry.read(appSettingsProvider)->identityProviderUrl));
}

void AccountController::openAccountPage(const QUrl &url)
{
    // A browser that cannot open the page shows nothing.
    startDetached([](UrlLauncher &launcher, QUrl page) -> QCoro::Task<> { co_await launcher.open(page); }(
                          m_registry.platform().urlLauncher(), url),
                  QStringLiteral("Could not open the account page: "));
}

void AccountController::onStateChanged()
{
    watchExpiry();
    Q_EMIT accountChanged();
}

void AccountController::watchExpiry()
{
    // Signed in ends by itself when the token expires: show it then.
    m_expiryTimer.cancel();
    const auto &expiry = m_account->state().tokenExpiry;
    // With no expiry, or when not signed in, no timer is set because nothing would change.
    if (!expiry || !signedIn())
        return;
    // The delay runs one millisecond past the expiry, so the state is already past it when the
    // timer fires; for example, an expiry 60000 ms away fires after 60001 ms.
    const auto delay = std::chrono::milliseconds(Scheduler::current().now().msecsTo(*expiry) + 1);
    // The timer only emits accountChanged again; the bound properties are read afresh from the
    // state then.
    m_expiryTimer = Scheduler::current().singleShot(delay, [this] { Q_EMIT accountChanged(); });
}

} // namespace halcyra
