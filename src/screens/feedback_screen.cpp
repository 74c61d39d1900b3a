/*
 * Backs the feedback screen. It keeps the message and contact fields, supplies the texts the
 * screen shows, and sends the feedback in a coroutine. send() starts sendNow() detached. sendNow()
 * marks the form as sending and submits through the registry's feedback API. On success it thanks
 * the listener and requests closing; on failure it clears the sending flag and asks for a retry.
 * Notices go through the registry's notice controller.
 */
#include "feedback_screen.h"

#include "app/notice_controller.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "platform/platform.h"
#include "providers/feedback_provider.h"

namespace halcyra {

FeedbackForm::FeedbackForm(QObject *parent)
    : QObject(parent)
    , m_registry(Registry::instance())
{
}

void FeedbackForm::setMessage(const QString &text)
{
    // The cut happens before the comparison, so a 6000-character paste keeps its first 5000
    // characters, and repeating that paste emits nothing.
    const QString limited = text.left(messageLimit);
    if (limited == m_message)
        return;
    m_message = limited;
    Q_EMIT fieldsChanged();
}

void FeedbackForm::setContact(const QString &text)
{
    if (text == m_contact)
        return;
    m_contact = text;
    Q_EMIT fieldsChanged();
}

QString FeedbackForm::sendLabel() const
{
    return m_sending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send feedback");
}

QString FeedbackForm::counterText() const
{
    // Counts the stored, already cut message, untrimmed; for example "12/5000".
    return QStringLiteral("%1/%2").arg(m_message.size()).arg(messageLimit);
}

QString FeedbackForm::intro() const
{
    return QStringLiteral("Found a bug or have an idea? Let us know \u2014 it goes straight to the developer.");
}

QString FeedbackForm::messageHint() const
{
    return QStringLiteral("What works, what doesn't, what you'd like\u2026");
}

void FeedbackForm::notify(const QString &text)
{
    if (m_registry)
        m_registry->read(noticeControllerProvider)->showSnackBar(text);
}

void FeedbackForm::setSending(bool sending)
{
    if (sending != m_sending) {
        m_sending = sending;
        Q_EMIT sendingChanged();
    }
}

void FeedbackForm::send()
{
    startDetached(sendNow(), QStringLiteral("Feedback failed: "));
}

QCoro::Task<> FeedbackForm::sendNow()
{
    const QString message = m_message.trimmed();
    // A whitespace-only message gets this notice even while a send is running, because this check
    // comes before the sending check.
    if (message.isEmpty()) {
        notify(QStringLiteral("Please enter a message."));
        co_return;
    }
    // A second send() while one is pending stops here, so one form runs at most one submission at
    // a time.
    if (m_sending || !m_registry)
        co_return;
    setSending(true);
    // The form may be destroyed during the await; the guard is checked afterwards so nothing
    // touches a deleted form.
    QPointer<FeedbackForm> self(this);
    bool sent = false;
    try {
        const PackageInfo &package = m_registry->platform().packageInfo();
        // Sent as version and build joined by '+', for example "1.4.0+37".
        const QString appVersion = package.version + u'+' + package.buildNumber;
        std::shared_ptr<FeedbackApi> api = m_registry->read(feedbackApiProvider);
        QCoro::Task<> submit = api->submit(appVersion, m_contact.trimmed(), deviceInfo(), message, platformName());
        co_await std::move(submit);
        sent = true;
    } catch (...) {
        // The reason is not shown: the listener can only try again.
        qCDebug(lcApp).noquote() << redactSecrets(QStringLiteral("Feedback submission failed: ") + errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    // After a success, sending stays true, so the button keeps its sending label until the screen
    // closes.
    if (sent) {
        notify(QStringLiteral("Thanks for your feedback!"));
        Q_EMIT closeRequested();
    } else {
        setSending(false);
        notify(QStringLiteral("Could not send feedback. Please try again."));
    }
}

} // namespace halcyra
