import QtQuick
import QtTest
import Halcyra
import HalcyraTest

// The timeline item from the module: drags of markers, seeks, and its picture.
TestCase {
    id: testCase
    name: "Timeline"
    when: windowShown
    visible: true
    width: 840
    height: 140

    property var timeline: null

    Component {
        id: timelineComponent
        PlaybackTimeline {
            x: 20
            y: 20
            width: 800
            height: 96
            viewStart: 0
            viewEnd: 600
            showRuler: true
            seekEnabled: true
            inkColor: Theme.ink
            windowStart: 200
            windowEnd: 300
            peaks: {
                const list = []
                for (let i = 0; i < 2000; ++i)
                    list.push(0.5 + 0.45 * Math.sin(i / 37) * Math.cos(i / 11))
                return list
            }
            regions: [{ start: 0, end: 120, color: Theme.accent }, { start: 420, end: 600, color: Theme.error }]
            markers: [
                { time: 120, style: PlaybackTimeline.Handle, color: Theme.accent, draggable: true },
                { time: 420, style: PlaybackTimeline.Handle, color: Theme.error, draggable: true },
                { time: 250, style: PlaybackTimeline.Playhead, color: "#2060E0", draggable: true },
            ]
        }
    }
    Rectangle { anchors.fill: parent; color: Theme.surface; z: -1 }
    SignalSpy { id: dragged; signalName: "markerDragged" }
    SignalSpy { id: dragEnded; signalName: "markerDragEnded" }
    SignalSpy { id: seeks; signalName: "seekRequested" }

    function init() {
        timeline = createTemporaryObject(timelineComponent, testCase)
        dragged.clear(); dragEnded.clear(); seeks.clear()
        dragged.target = timeline; dragEnded.target = timeline; seeks.target = timeline
    }

    function test_picture_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_picture(data) {
        TestSupport.setThemeMode(data.mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, data.mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
        waitForRendering(timeline)
        const picture = grabImage(testCase)
        picture.save(TestSupport.screenshotPath("timeline_" + data.mode))
        // The handle at 120 s: its knob in the accent, not cut at the box.
        const knobX = 20 + 120 / 600 * 800
        verify(Qt.colorEqual(picture.pixel(knobX - 4, 20 + 38), Theme.accent))
        // A knob at the very start still shows its left half outside the box.
        timeline.markers = [{ time: 0, style: PlaybackTimeline.Handle, color: Theme.error, draggable: false }]
        waitForRendering(timeline)
        verify(Qt.colorEqual(grabImage(testCase).pixel(20 - 5, 20 + 38), Theme.error))
    }

    function test_dragAMarkerThenRelease() {
        const x = 120 / 600 * 800
        mousePress(timeline, x + 5, 30)
        mouseMove(timeline, x + 45, 30)
        mouseRelease(timeline, x + 45, 30)
        verify(dragged.count >= 2)
        compare(dragged.signalArguments[0][0], 0)
        fuzzyCompare(dragged.signalArguments[0][1], 123.75, 0.01)
        compare(dragEnded.count, 1)
        compare(dragEnded.signalArguments[0][0], 0)
        fuzzyCompare(dragEnded.signalArguments[0][1], 123.75 + 30, 0.01)
        compare(seeks.count, 0)
    }

    function test_pressAwayFromMarkersSeeks() {
        mouseClick(timeline, 400, 30)
        compare(dragged.count, 0)
        compare(seeks.count, 1)
        fuzzyCompare(seeks.signalArguments[0][0], 300, 0.01)
        timeline.seekEnabled = false
        mouseClick(timeline, 700, 30)
        compare(seeks.count, 1)
    }

    // Tab walks the seek, then each draggable marker; the keys move the ringed part.
    function test_keyboard() {
        timeline.activeFocusOnTab = true
        timeline.forceActiveFocus()
        verify(timeline.activeFocus)
        keyClick(Qt.Key_Right) // the seek starts at the playhead, 250 s; 5 s a step on 600 s
        compare(seeks.count, 1)
        fuzzyCompare(seeks.signalArguments[0][0], 255, 0.001)
        keyClick(Qt.Key_End)
        fuzzyCompare(seeks.signalArguments[1][0], 600, 0.001)

        keyClick(Qt.Key_Tab) // the handle at 120 s
        keyClick(Qt.Key_Right, Qt.ShiftModifier)
        compare(dragged.count, 1)
        compare(dragged.signalArguments[0][0], 0)
        fuzzyCompare(dragged.signalArguments[0][1], 180, 0.001)
        compare(dragEnded.count, 1)
        fuzzyCompare(dragEnded.signalArguments[0][1], 180, 0.001)

        keyClick(Qt.Key_Tab) // the handle at 420 s
        keyClick(Qt.Key_PageDown)
        compare(dragEnded.signalArguments[1][0], 1)
        fuzzyCompare(dragEnded.signalArguments[1][1], 360, 0.001)

        keyClick(Qt.Key_Backtab) // back to the first handle
        keyClick(Qt.Key_Home)
        compare(dragEnded.signalArguments[2][0], 0)
        fuzzyCompare(dragEnded.signalArguments[2][1], 0, 0.001)
        compare(seeks.count, 2) // markers moved, no seeks
    }

    function test_focusRing_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_focusRing(data) {
        TestSupport.setThemeMode(data.mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, data.mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
        timeline.activeFocusOnTab = true
        timeline.forceActiveFocus()
        keyClick(Qt.Key_Tab) // the ring around the handle at 120 s
        waitForRendering(timeline)
        const picture = grabImage(testCase)
        picture.save(TestSupport.screenshotPath("timeline_focus_" + data.mode))
        // The ring lies 3 px outside the knob, left of it: ink there, waveform without focus.
        const ringX = 20 + 120 / 600 * 800 - (18 + 6) / 2
        verify(Qt.colorEqual(picture.pixel(ringX, 20 + 38), Theme.ink))
        timeline.focus = false
        waitForRendering(timeline)
        verify(!Qt.colorEqual(grabImage(testCase).pixel(ringX, 20 + 38), Theme.ink))
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
    }
}
