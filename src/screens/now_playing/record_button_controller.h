#pragma once

#include "record_button_rules.h"

#include "core/registry.h"
#include "core/scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

class AudioNotifier;
class MarlowenNotifier;
class NoticeController;

// The record button of the now-playing screen, for the station the engine has loaded: its
// look, its elapsed label (a 1 s tick on the scheduler, only while this station records) and
// its press.
class RecordButtonController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool recordingThisStation READ recordingThisStation NOTIFY viewChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY viewChanged)
    Q_PROPERTY(int boxHeight READ boxHeight NOTIFY viewChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY viewChanged)
public:
    explicit RecordButtonController(QObject *parent = nullptr);
    ~RecordButtonController() override;
    void setRegistry(Registry *registry);

    bool recordingThisStation() const { return m_view.recordingThisStation; }
    QString elapsedText() const { return m_view.elapsedText; }
    int boxHeight() const { return m_view.boxHeight; }
    QString tooltip() const { return m_view.tooltip; }
    bool isTicking() const { return m_ticker.isActive(); }

    Q_INVOKABLE void press();

Q_SIGNALS:
    void viewChanged();

private:
    void refresh();
    QString stationuuid() const;

    std::shared_ptr<RecordingNotifier> m_recording;
    std::shared_ptr<AudioNotifier> m_engine;
    std::shared_ptr<MarlowenNotifier> m_account;
    std::shared_ptr<NoticeController> m_notices;
    RecordButtonRules::View m_view;
    TimerHandle m_ticker;
};

} // namespace halcyra
