import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Layouts
import Halcyra

// Under the transport controls of the full-screen players: mute, the volume slider, and the
// output; the output button opens the speaker sheet.
Item {
    id: root
    objectName: "volumeDeviceBar"

    implicitWidth: 420
    implicitHeight: Math.max(48, row.implicitHeight)

    PlayerController { id: player }

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 8

        PlayerIconButton {
            objectName: "muteButton"
            symbol: player.volumeSymbol
            tooltip: player.muteTooltip
            onClicked: player.toggleMute()
        }
        Slider {
            objectName: "volumeSlider"
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            from: 0
            to: 1
            value: player.volume
            Accessible.name: player.muteTooltip
            onMoved: player.setVolume(value)
        }
        T.AbstractButton {
            id: deviceButton
            objectName: "deviceButton"
            Layout.maximumWidth: 160
            Layout.preferredWidth: Math.min(160, deviceRow.implicitWidth + 20)
            Layout.preferredHeight: 40
            focusPolicy: Qt.StrongFocus
            Accessible.name: player.outputName
            ToolTip.visible: (hovered || visualFocus) && deviceName.truncated
            ToolTip.delay: 600
            ToolTip.text: player.outputName
            onClicked: picker.open()

            contentItem: Item {
                RowLayout {
                    id: deviceRow
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 6
                    NeuIcon {
                        objectName: "deviceSymbol"
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        name: player.deviceSymbol
                        color: Theme.ink
                    }
                    Label {
                        id: deviceName
                        objectName: "deviceName"
                        Layout.fillWidth: true
                        text: player.outputName
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.ink
                    }
                }
            }
            background: Rectangle {
                radius: Theme.radius
                color: deviceButton.down ? Theme.pressOverlay : deviceButton.hovered ? Theme.hoverOverlay : "transparent"
                border.width: deviceButton.visualFocus ? 2 : 0
                border.color: Theme.ink
            }
        }
    }

    SpeakerPicker { id: picker }
}
