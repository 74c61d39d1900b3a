#pragma once

#include <QString>

namespace halcyra {

// What the tray icon's tooltip and menu show.
struct TrayState {
    QString tooltipTitle;   // what plays: the title, or the station, or the app's name
    QString tooltipText;    // the station under a title; empty otherwise
    bool playing = false;   // the first entry reads "Pause" rather than "Play"
    bool canPlayPause = false;
    bool canStop = false;
    bool operator==(const TrayState &) const = default;
};

// What the tray's menu and a click on the icon ask of the app.
class TrayCommands {
public:
    virtual ~TrayCommands() = default;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void showWindow() = 0;
    virtual void quit() = 0;
};

// An icon in the desktop's tray (a StatusNotifierItem on Linux) with a small menu.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Whether the desktop shows tray icons now: without a tray, closing the window must
    // still quit, or the app would be out of reach.
    virtual bool isAvailable() const = 0;
    // The icon shows only while the listener wants the tray; hidden at first.
    virtual void setVisible(bool visible) = 0;
    // nullptr detaches: the menu then does nothing.
    virtual void attach(TrayCommands *commands) = 0;
    virtual void publish(const TrayState &state) = 0;
};

} // namespace halcyra
