import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The settings of the app's life on the desktop: notifications, resuming, the tray, and
// the way to the alarm. Each is off until the listener turns it on.
ColumnLayout {
    id: root
    spacing: 6

    Label {
        text: "Desktop"
        color: Theme.ink
        font.pixelSize: 18
        font.weight: Font.ExtraBold
        Layout.topMargin: 12
    }
    Switch {
        objectName: "titleNotificationsSwitch"
        text: "Show each new title as a desktop notification"
        checked: DesktopSettings.titleNotifications
        onToggled: DesktopSettings.titleNotifications = checked
    }
    Switch {
        objectName: "resumeLastStationSwitch"
        text: "Play the last station again at start"
        checked: DesktopSettings.resumeLastStation
        onToggled: DesktopSettings.resumeLastStation = checked
    }
    Switch {
        objectName: "keepPlayingInTraySwitch"
        text: "Keep playing in the tray when the window is closed"
        checked: DesktopSettings.keepPlayingInTray
        onToggled: DesktopSettings.keepPlayingInTray = checked
    }
    Button {
        objectName: "openAlarm"
        text: "Alarm…"
        onClicked: {
            const window = root.ApplicationWindow.window
            if (window && typeof window.openRoute === "function")
                window.openRoute("/alarm")
        }
    }
}
