#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// What the play/pause button is called: the action a press takes, so "Pause" while playing.
class PlayPauseTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString label(bool playing);
};

} // namespace halcyra
