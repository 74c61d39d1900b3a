import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The station above, the controls below; the free height goes 2 : 2 : 1 above the station,
// between the two groups, and under the controls, with a little room kept in each.
Item {
    id: root
    required property NowPlayingController station
    required property PlayerController player

    readonly property real minimumGaps: 16 + 24 + 16
    readonly property real freeHeight: Math.max(0, height - about.implicitHeight - controls.implicitHeight - minimumGaps)
    implicitHeight: about.implicitHeight + controls.implicitHeight + minimumGaps

    ColumnLayout {
        id: about
        y: 16 + root.freeHeight * 2 / 5
        width: root.width
        spacing: 0

        NeuCard {
            objectName: "faviconCard"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.preferredWidth: 176
            Layout.preferredHeight: 176
            offset: 5
            PlayerArtwork {
                objectName: "favicon"
                anchors.fill: parent
                anchors.margins: 8
                kind: PlayerController.StationFavicon
                source: root.station.faviconUrl
            }
        }
        Label {
            objectName: "stationName"
            Layout.fillWidth: true
            Layout.topMargin: 24 + 5
            text: root.station.name
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 24
            font.weight: Font.Bold
        }
        Label {
            objectName: "streamTitle"
            visible: root.station.showsStreamTitle
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: root.station.streamTitle
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: Font.Bold
        }
        Label {
            objectName: "country"
            visible: root.station.showsCountry
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: root.station.country
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: Font.Medium
        }
        Label {
            objectName: "codecLine"
            visible: root.station.showsCodecLine
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: root.station.codecLine
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.mutedText
        }
        Label {
            objectName: "rewindNotice"
            visible: root.station.showsRewindNotice
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: root.station.rewindNotice
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.mutedText
        }
        Flow {
            objectName: "tagChips"
            visible: root.station.showsTags
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.preferredHeight: implicitHeight
            spacing: 6
            // Flow has no centring of its own: the rows are centred by padding on both sides.
            leftPadding: root.station.chipInset(width, chipWidths, spacing)
            rightPadding: leftPadding
            readonly property var chipWidths: {
                const widths = []
                for (let i = 0; i < chipRepeater.count; ++i)
                    widths.push(chipRepeater.itemAt(i) ? chipRepeater.itemAt(i).implicitWidth : 0)
                return widths
            }
            Repeater {
                id: chipRepeater
                model: root.station.tags
                delegate: Chip {
                    required property string modelData
                    text: modelData
                    implicitHeight: 28
                    focusPolicy: Qt.NoFocus
                }
            }
        }
    }

    ColumnLayout {
        id: controls
        y: about.y + about.implicitHeight + 24 + root.freeHeight * 2 / 5
        width: root.width
        spacing: 0

        DvrTimeline {
            Layout.fillWidth: true
            Layout.bottomMargin: visible ? 16 : 0
        }
        TransportRow {
            Layout.fillWidth: true
            station: root.station
            player: root.player
        }
        VolumeDeviceBar {
            Layout.fillWidth: true
            Layout.topMargin: 8
        }
    }
}
