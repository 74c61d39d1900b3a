pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The sheet that chooses where audio plays. Every opening starts a new search; the list and
// the spinner follow it. Choosing a row selects it and closes the sheet.
BottomSheet {
    id: root
    objectName: "speakerPicker"
    readonly property alias speakers: speakerList

    onAboutToShow: speakerList.scan()

    SpeakerListModel { id: speakerList }

    RowLayout {
        width: parent.width
        height: 48
        Label {
            Layout.leftMargin: 16
            Layout.fillWidth: true
            text: speakerList.heading
            font.pixelSize: 18
            font.weight: Font.ExtraBold
        }
        BusyIndicator {
            objectName: "discoveringSpinner"
            Layout.rightMargin: 16
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            visible: speakerList.discovering
            running: speakerList.discovering
        }
        PlayerIconButton {
            objectName: "scanButton"
            Layout.rightMargin: 8
            visible: !speakerList.discovering
            symbol: "refresh"
            tooltip: speakerList.scanTooltip
            onClicked: speakerList.scan()
        }
    }

    Repeater {
        model: speakerList
        delegate: ItemDelegate {
            id: speakerRow
            required property int index
            required property string name
            required property string symbol
            required property bool active
            required property string kind
            required property url iconUrl
            objectName: "speakerRow" + index
            width: parent ? parent.width : 0
            Accessible.name: name
            contentItem: RowLayout {
                spacing: 16
                Item {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    // The device's own icon when it has one that loads, else our symbol.
                    NeuIcon {
                        anchors.fill: parent
                        name: speakerRow.symbol
                        color: Theme.ink
                        visible: deviceIcon.status !== Image.Ready
                    }
                    Image {
                        id: deviceIcon
                        objectName: "deviceIcon"
                        anchors.fill: parent
                        source: speakerRow.iconUrl
                        sourceSize: Qt.size(48, 48)
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        visible: status === Image.Ready
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: speakerRow.name
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "kindMarker"
                    visible: speakerRow.kind !== ""
                    text: speakerRow.kind
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    color: Theme.ink
                    opacity: 0.7
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 2
                    bottomPadding: 2
                    background: Rectangle { radius: 4; color: "transparent"; border.width: 1; border.color: Theme.ink; opacity: 0.5 }
                }
                NeuIcon {
                    objectName: "checkMark"
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    name: "check"
                    color: Theme.ink
                    visible: speakerRow.active
                }
            }
            onClicked: {
                speakerList.select(speakerRow.index)
                root.close()
            }
        }
    }
    Item { width: 1; height: 12 }
}
