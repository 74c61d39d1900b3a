import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// A page with every shared control of the app, as a screen would place them.
Rectangle {
    id: root
    width: 900
    height: 640
    color: Theme.surface

    property alias button: button
    property alias textButton: textButton
    property alias field: field
    property alias invalidField: invalidField
    property alias toggle: toggle
    property alias segments: segments
    property alias tabs: tabs
    property alias chip: chip
    property alias navItem: navItem
    property alias slider: slider
    property alias plainPlay: plainPlay
    property alias raisedPlay: raisedPlay
    property alias loadingPlay: loadingPlay
    property alias skipBack: skipBack
    property alias skipForward: skipForward
    property alias timeLabel: timeLabel
    property alias speed: speed
    property alias scrub: scrub
    property alias card: card
    property alias busy: busy

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 18

        TabBar {
            id: tabs
            Layout.fillWidth: true
            TabButton { text: "Stations"; width: implicitWidth }
            TabButton { text: "Podcasts"; width: implicitWidth }
            TabButton { text: "Recordings"; width: implicitWidth }
        }
        RowLayout {
            spacing: 16
            Button { id: button; text: "Play station" }
            Button { id: textButton; text: "Cancel"; flat: true }
            SegmentedButton { id: segments; options: ["System", "Light", "Dark"]; currentIndex: 1 }
            Chip { id: chip; text: "jazz" }
            Switch { id: toggle; text: "Sleep timer"; checked: true }
        }
        RowLayout {
            spacing: 16
            TextField { id: field; placeholderText: "Search stations" }
            TextField {
                id: invalidField
                text: "12x"
                validator: IntValidator { bottom: 0; top: 999 }
            }
            Slider { id: slider; value: 0.4; Layout.preferredWidth: 200 }
            BusyIndicator { id: busy; running: true }
        }
        RowLayout {
            spacing: 20
            PlayPauseButton { id: plainPlay; size: 40 }
            PlayPauseButton { id: raisedPlay; size: 56; raised: true; playing: true }
            PlayPauseButton { id: loadingPlay; size: 56; raised: true; loading: true }
            SkipButton { id: skipBack; seconds: 30 }
            SkipButton { id: skipForward; seconds: 15; forward: true }
            TimeLabel { id: timeLabel; durationMs: 3723400; tenths: true }
            SpeedControl { id: speed; speed: 1.25 }
            NavigationItem { id: navItem; text: "Radio"; iconName: "radio"; selected: true }
            NavigationItem { text: "Podcasts"; iconName: "feedback" }
        }
        ScrubBar {
            id: scrub
            Layout.fillWidth: true
            positionMs: 95000
            durationMs: 300000
        }
        NeuCard {
            id: card
            Layout.preferredWidth: 380
            Layout.preferredHeight: 84
            Label {
                anchors.centerIn: parent
                text: "A card with the hard shadow"
                font.pixelSize: 18
                font.weight: Font.ExtraBold
            }
        }
        Item { Layout.fillHeight: true }
    }
}
