import QtQuick
import QtQuick.Templates as T
import Halcyra

// Track 6 high, inset 10 from both ends: the inactive colour over its length, the accent up
// to the thumb's centre, then a 2.5 px outline around all of it. Thumb radius 9 with a hard
// (2, 2) shadow.
T.Slider {
    id: control
    property color outlineColor: Theme.ink
    property color inactiveTrackColor: Theme.surface
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)
    padding: 4
    readonly property real trackStart: control.leftPadding + 10
    readonly property real trackLength: Math.max(0, control.availableWidth - 20)
    readonly property real thumbCentre: trackStart + control.visualPosition * trackLength

    handle: Item {
        implicitWidth: 20
        implicitHeight: 20
        x: control.thumbCentre - width / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        Rectangle {
            x: 1 + 2; y: 1 + 2; width: 18; height: 18; radius: 9
            color: control.outlineColor
        }
        Rectangle {
            anchors.centerIn: parent
            width: 36; height: 36; radius: 18
            color: Theme.accentOverlay
            visible: control.pressed
        }
        Rectangle {
            x: 1; y: 1; width: 18; height: 18; radius: 9
            color: Theme.accent
            border.width: Theme.outlineWidth
            border.color: control.outlineColor
        }
        FocusRing { visible: control.visualFocus; cornerRadius: 10 }
    }

    background: Item {
        implicitWidth: 200
        implicitHeight: 20
        Rectangle {
            id: track
            x: control.trackStart
            y: control.topPadding + (control.availableHeight - height) / 2
            width: control.trackLength
            height: 6
            radius: 3
            color: control.inactiveTrackColor
            Rectangle {
                objectName: "activeTrack"
                width: control.thumbCentre - control.trackStart
                height: parent.height
                radius: 3
                color: Theme.accent
                visible: width > 0
            }
            Rectangle {
                anchors.fill: parent
                radius: 3
                color: "transparent"
                border.width: Theme.outlineWidth
                border.color: control.outlineColor
            }
        }
    }
}
