pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// The sleep timer in the player bar: "Sleep" while unset, the time left while it runs.
// Pressing opens the durations, "End of episode" (for an item with an end) and cancel.
T.AbstractButton {
    id: root
    property color color: Theme.ink

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    Accessible.name: SleepTimer.active ? "Sleep timer, " + SleepTimer.remainingText + " left" : "Sleep timer"
    ToolTip.visible: (hovered || visualFocus) && !menu.visible
    ToolTip.delay: 600
    ToolTip.text: "Sleep timer"
    onClicked: menu.open()

    background: Rectangle {
        radius: height / 2
        color: root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: root.color
    }
    contentItem: Item {
        Label {
            id: label
            objectName: "sleepTimerLabel"
            anchors.centerIn: parent
            text: SleepTimer.active ? "Sleep " + SleepTimer.remainingText : "Sleep"
            font.pixelSize: 13
            font.weight: Font.ExtraBold
            color: root.color
        }
    }

    Menu {
        id: menu
        objectName: "sleepTimerMenu"
        y: -implicitHeight - 4
        Repeater {
            model: SleepTimer.choicesMinutes
            delegate: MenuItem {
                required property int modelData
                objectName: "sleep_" + modelData
                text: modelData + " min"
                onTriggered: SleepTimer.start(modelData)
            }
        }
        MenuItem {
            objectName: "sleepAtItemEnd"
            text: "End of episode"
            enabled: SleepTimer.canWaitForItemEnd
            onTriggered: SleepTimer.startUntilItemEnds()
        }
        MenuItem {
            objectName: "sleepCancel"
            text: "Cancel timer"
            enabled: SleepTimer.active
            onTriggered: SleepTimer.cancel()
        }
    }
}
