#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

namespace halcyra {

class Registry;

// The feedback form: its texts, the two fields (which live only as long as the screen) and
// sending. The screen binds the fields and calls send(); closeRequested() after a success.
class FeedbackForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY fieldsChanged)
    Q_PROPERTY(QString contact READ contact WRITE setContact NOTIFY fieldsChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY sendingChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY fieldsChanged)
    Q_PROPERTY(int maxMessageLength READ maxMessageLength CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString intro READ intro CONSTANT)
    Q_PROPERTY(QString messageLabel READ messageLabel CONSTANT)
    Q_PROPERTY(QString messageHint READ messageHint CONSTANT)
    Q_PROPERTY(QString contactLabel READ contactLabel CONSTANT)
    Q_PROPERTY(QString contactHint READ contactHint CONSTANT)
public:
    static constexpr int messageLimit = 5000;

    explicit FeedbackForm(QObject *parent = nullptr);
    void setRegistry(Registry *registry) { m_registry = registry; }

    QString message() const { return m_message; }
    // Longer text is cut at the limit, as the field allows no more.
    void setMessage(const QString &text);
    QString contact() const { return m_contact; }
    void setContact(const QString &text);
    bool sending() const { return m_sending; }
    QString sendLabel() const;
    QString counterText() const;
    int maxMessageLength() const { return messageLimit; }
    QString title() const { return QStringLiteral("Send feedback"); }
    QString intro() const;
    QString messageLabel() const { return QStringLiteral("Your feedback"); }
    QString messageHint() const;
    QString contactLabel() const { return QStringLiteral("Email (optional)"); }
    QString contactHint() const { return QStringLiteral("So we can follow up"); }

    // The operating system as the feedback names it, on this desktop build.
    static QString platformName() { return QStringLiteral("Linux"); }
    static QString deviceInfo() { return QStringLiteral("TargetPlatform.linux"); }

    Q_INVOKABLE void send();
    QCoro::Task<> sendNow();

Q_SIGNALS:
    void fieldsChanged();
    void sendingChanged();
    void closeRequested();

private:
    void notify(const QString &text);
    void setSending(bool sending);

    QPointer<Registry> m_registry;
    QString m_message;
    QString m_contact;
    bool m_sending = false;
};

} // namespace halcyra
