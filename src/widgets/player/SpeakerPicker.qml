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
            objectName: "speakerRow" + index
            width: parent ? parent.width : 0
            Accessible.name: name
            contentItem: RowLayout {
                spacing: 16
                NeuIcon { Layout.preferredWidth: 24; Layout.preferredHeight: 24; name: speakerRow.symbol; color: Theme.ink }
                Label {
                    Layout.fillWidth: true
                    text: speakerRow.name
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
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
