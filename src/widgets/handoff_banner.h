#pragma once

#include "core/registry.h"
#include "providers/handoff_provider.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class AudioNotifier;

// The home screen's offer to continue here what another device played last. Watching the
// candidate while it exists, it shows nothing while the candidate loads, failed or is none,
// while this device plays, and after either of its actions (for as long as it lives).
class HandoffBannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString continueLabel READ continueLabel CONSTANT)
    Q_PROPERTY(QString dismissLabel READ dismissLabel CONSTANT)
public:
    explicit HandoffBannerController(QObject *parent = nullptr);
    HandoffBannerController(Registry *registry, QObject *parent);
    ~HandoffBannerController() override;

    bool shown() const;
    QString text() const;
    static QString icon() { return QStringLiteral("devices"); }
    static QString continueLabel() { return QStringLiteral("Continue"); }
    static QString dismissLabel() { return QStringLiteral("Dismiss"); }

    Q_INVOKABLE void dismiss();
    // Starts playing the candidate here (not waited for) and hides the banner.
    Q_INVOKABLE void continuePlayback();

Q_SIGNALS:
    void changed();

private:
    void attach(std::shared_ptr<HandoffCandidateNotifier> notifier);
    const HandoffCandidate *candidate() const;

    QPointer<Registry> m_registry;
    std::unique_ptr<Watch<HandoffCandidateNotifier>> m_watch;
    std::shared_ptr<HandoffCandidateNotifier> m_candidate;
    std::shared_ptr<AudioNotifier> m_engine;
    QMetaObject::Connection m_candidateChanged;
    bool m_hidden = false;
};

} // namespace halcyra
