import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// The recordings tab against a loopback stand-in for the service: what it shows signed out,
// empty and with recordings, the filter, deleting after asking, and its pictures.
TestCase {
    id: testCase
    name: "RecordingsList"
    when: windowShown
    width: 720
    height: 560

    readonly property string longName: "The Extraordinarily Long Name Of A Community Station Broadcasting From The Valley"
    readonly property string recordingsJson: JSON.stringify([
        { id: "r-long", stationName: longName, stationuuid: "", trackTitle: "An Unusually Long Track Title That Keeps Going Well Past Any Row - Remastered Edition",
          description: "", tags: ["live"], codec: "MP3", bitrate: 128, startedAt: "2026-12-14T09:05:07.123Z",
          endedAt: "2026-12-14T10:14:29.623Z", fileSize: 1572864, streamContentType: "audio/mpeg" },
        { id: "r-jazz", stationName: "Jazz FM", stationuuid: "", trackTitle: "Miles Davis - So What", description: "",
          tags: ["jazz"], codec: "AAC", bitrate: 64, startedAt: "2026-12-15T07:00:00.000Z",
          endedAt: "2026-12-15T07:09:30.000Z", fileSize: 4200000, streamContentType: "audio/aac" }
    ])

    Component {
        id: bodyComponent
        ApplicationWindow {
            width: 720
            height: 560
            visible: true
            color: Theme.surface
            property alias body: body
            RecordingsBody { id: body; anchors.fill: parent }
        }
    }

    property var window: null

    function open(json, signedIn) {
        TestSupport.serveRecordings(json)
        if (signedIn)
            TestSupport.signIn()
        else
            TestSupport.signOut()
        window = createTemporaryObject(bodyComponent, testCase)
        verify(window !== null)
        waitForRendering(window.contentItem)
    }

    function showTheme(mode) {
        TestSupport.setThemeMode(mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
    }

    function shot(name) {
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath(name))
    }

    function cleanup() {
        TestSupport.signOut()
        showTheme("light")
    }

    function test_message_data() {
        return [
            { tag: "signed out", json: recordingsJson, signedIn: false, message: "Please log in to view recordings.", filter: false },
            { tag: "empty", json: "[]", signedIn: true, message: "No recordings yet.\nTap the record button while playing a station.", filter: false },
            { tag: "some", json: recordingsJson, signedIn: true, message: "", filter: true }
        ]
    }
    function test_message(data) {
        open(data.json, data.signedIn)
        const message = findChild(window.body, "recordingsMessage")
        tryCompare(window.body.model, "loading", false)
        tryCompare(message, "text", data.message)
        compare(findChild(window.body, "recordingsFilter").visible, data.filter)
        compare(findChild(window.body, "recordingsList").visible, data.message.length === 0)
    }

    function test_filterNarrowsAndSaysWhenNothingMatches() {
        open(recordingsJson, true)
        const list = findChild(window.body, "recordingsList")
        tryCompare(list, "count", 2)
        window.body.model.filterText = "jazz"
        compare(list.count, 1)
        window.body.model.filterText = "no such words"
        compare(list.count, 0)
        compare(findChild(window.body, "recordingsMessage").text, "No matches")
    }

    function test_deleteAsksFirst_data() {
        return [{ tag: "cancelled", confirm: false }, { tag: "confirmed", confirm: true }]
    }
    function test_deleteAsksFirst(data) {
        open(recordingsJson, true)
        const list = findChild(window.body, "recordingsList")
        tryCompare(list, "count", 2)
        const before = TestSupport.requestsTo("/api/recordings/r-jazz")
        const dialog = findChild(window.body, "deleteRecordingDialog")
        list.currentIndex = 0 // newest first: the jazz recording
        list.forceActiveFocus()
        keyClick(Qt.Key_Delete)
        tryCompare(dialog, "opened", true)
        const question = findChild(dialog, "deleteRecordingQuestion").text
        verify(question.length > 0)
        compare(question, window.body.model.deleteQuestion(0))
        if (data.confirm)
            dialog.accept()
        else
            dialog.reject()
        tryCompare(dialog, "visible", false)
        if (data.confirm) {
            tryVerify(() => TestSupport.requestsTo("/api/recordings/r-jazz") === before + 1, 5000)
        } else {
            wait(0) // give a wrongly started delete its turn of the event loop
            compare(TestSupport.requestsTo("/api/recordings/r-jazz"), before)
            compare(list.count, 2)
        }
    }

    function test_pictures_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_pictures(data) {
        showTheme(data.mode)
        open(recordingsJson, true)
        tryCompare(findChild(window.body, "recordingsList"), "count", 2)
        shot("recordings_list_" + data.mode)
        open("[]", true)
        tryCompare(findChild(window.body, "recordingsMessage"), "text",
                   "No recordings yet.\nTap the record button while playing a station.")
        shot("recordings_empty_" + data.mode)
    }
}
