import QtQuick
import QtTest
import Halcyra

// The interpolated playhead runs its frame ticker only while playing and visible.
TestCase {
    id: testCase
    name: "Playhead"
    when: windowShown
    visible: true
    width: 200
    height: 50

    Component { id: playheadComponent; InterpolatedPlayhead { width: 200; height: 40 } }

    function test_tickerRunsOnlyWhilePlayingAndShown() {
        const playhead = createTemporaryObject(playheadComponent, testCase, { positionMs: 10000 })
        verify(!playhead.ticking)
        compare(playhead.seconds, 10)
        playhead.playing = true
        verify(playhead.ticking)
        // Frames move the shown time past the report, but never more than 1.5 s.
        tryVerify(() => playhead.seconds > 10.05, 2000)
        verify(playhead.seconds <= 11.5)
        playhead.visible = false
        verify(!playhead.ticking)
        playhead.visible = true
        playhead.playing = false
        verify(!playhead.ticking)
        compare(playhead.seconds, 10)
    }

    function test_noPositionShowsNothing() {
        const playhead = createTemporaryObject(playheadComponent, testCase)
        compare(playhead.seconds, undefined)
    }
}
