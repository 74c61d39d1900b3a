/*
 * Runs the snack-bar queue and the single banner for QML, with one instance shared through the
 * registry. Each snack bar shown starts a scheduler timer that, after snackBarDuration, shows the
 * next queued text or clears the area. Hiding, replacing or clearing goes through setCurrent,
 * which cancels that timer first.
 */
#include "notice_controller.h"

#include <QQmlEngine>

namespace halcyra {

const Provider<NoticeController> noticeControllerProvider{
    .name = QStringLiteral("noticeController"),
    .create = [](Ref &) { return std::make_shared<NoticeController>(nullptr); },
};

NoticeController *NoticeController::create(QQmlEngine *, QJSEngine *)
{
    auto *controller = Registry::instance()->read(noticeControllerProvider).get();
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

void NoticeController::showSnackBar(const QString &text)
{
    if (text.isEmpty())
        return;
    // While one is visible, new text waits: three quick calls show the first and queue two, each
    // following 4000 ms after the one before.
    if (snackBarVisible())
        m_queue.enqueue(text);
    else
        setCurrent(text);
}

void NoticeController::hideCurrentSnackBar()
{
    if (snackBarVisible())
        showNext();
}

void NoticeController::replaceSnackBar(const QString &text)
{
    if (text.isEmpty())
        return;
    setCurrent(text);
}

void NoticeController::clearSnackBars()
{
    m_queue.clear();
    setCurrent({});
}

void NoticeController::showNext()
{
    setCurrent(m_queue.isEmpty() ? QString() : m_queue.dequeue());
}

void NoticeController::setCurrent(const QString &text)
{
    // Cancelled first, so an older timer cannot cut a replacing text short.
    m_hideTimer.cancel();
    m_current = text;
    if (!m_current.isEmpty())
        m_hideTimer = Scheduler::current().singleShot(snackBarDuration, [this] { showNext(); });
    // Emitted even for equal texts: the same notice raised twice is shown twice.
    Q_EMIT snackBarChanged();
}

void NoticeController::showBanner(const QString &text)
{
    showBanner(text, {}, {});
}

void NoticeController::showBanner(const QString &text, const QStringList &actions, const QString &icon)
{
    if (text == m_banner && actions == m_bannerActions && icon == m_bannerIcon)
        return;
    m_banner = text;
    // An empty text hides the banner, so its buttons and icon are dropped with it.
    m_bannerActions = text.isEmpty() ? QStringList() : actions;
    m_bannerIcon = text.isEmpty() ? QString() : icon;
    Q_EMIT bannerChanged();
}

void NoticeController::triggerBannerAction(const QString &action)
{
    if (bannerVisible() && m_bannerActions.contains(action))
        Q_EMIT bannerActionTriggered(action);
}

void NoticeController::hideBanner()
{
    showBanner({});
}

} // namespace halcyra
