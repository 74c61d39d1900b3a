import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The zoomed six-second view of one end of the selection, with its close button and the
// window's two ends underneath.
ColumnLayout {
    id: root
    required property RecordingEditController editor
    property var position: null
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        Label {
            objectName: "fineTuneTitle"
            text: root.editor.fineTuneTitle
            font.pixelSize: 14
            font.weight: Font.Bold
            color: Theme.ink
        }
        TimeLabel {
            objectName: "fineTuneHandleTime"
            durationMs: Math.round(root.editor.fineHandle * 1000)
            tenths: true
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "fineTuneClose"
            ToolTip.visible: hovered
            ToolTip.text: "Close"
            Accessible.name: "Close"
            contentItem: NeuIcon { name: "close"; color: Theme.ink; implicitWidth: 20; implicitHeight: 20 }
            onClicked: root.editor.closeFineTune()
        }
    }
    PlaybackTimeline {
        objectName: "fineTuneBar"
        Layout.fillWidth: true
        Layout.preferredHeight: root.editor.peaks.length > 0 ? 92 : 72
        viewStart: root.editor.fineWindowStart
        viewEnd: root.editor.fineWindowEnd
        showRuler: true
        peaks: root.editor.peaks
        peaksStart: 0
        peaksEnd: root.editor.total
        inkColor: Theme.ink
        regions: root.editor.fineRegions
        markers: root.editor.fineMarkers
        activeFocusOnTab: true
        Accessible.name: root.editor.fineTuneTitle
        onMarkerDragged: (index, time) => root.editor.dragFineMarker(index, time, false)
        onMarkerDragEnded: (index, time) => root.editor.dragFineMarker(index, time, true)
    }
    RowLayout {
        Layout.fillWidth: true
        TimeLabel { objectName: "fineWindowStart"; durationMs: Math.round(root.editor.fineWindowStart * 1000); tenths: true }
        Item { Layout.fillWidth: true }
        TimeLabel { objectName: "fineWindowEnd"; durationMs: Math.round(root.editor.fineWindowEnd * 1000); tenths: true }
    }
}
