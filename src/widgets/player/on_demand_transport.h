#pragma once

#include "playback_sources.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

class Registry;

// The on-demand player's transport row: previous and next in the skip context, and 30 s back
// and forward within the item. Play/pause and stop go through PlayerController.
class OnDemandTransport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY changed)
    Q_PROPERTY(int skipSeconds READ skipSeconds CONSTANT)
public:
    explicit OnDemandTransport(QObject *parent = nullptr);
    void setRegistry(Registry *registry);

    bool canSkip() const { return m_canSkip; }
    static int skipSeconds();

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void skipBack();
    Q_INVOKABLE void skipForward();

Q_SIGNALS:
    void changed();

private:
    void refresh();
    void skip(bool forward);

    PlaybackSources m_sources;
    bool m_canSkip = false;
};

} // namespace halcyra
