import QtQuick
import QtTest
import Halcyra
import HalcyraTest

// The alarm screen inside the real frame, reached from the settings: its fields show the
// alarm kept, and a change of day or time sets it again at once.
TestCase {
    id: testCase
    name: "Alarm"
    when: windowShown

    property var frame: null

    function init() {
        const component = Qt.createComponent("qrc:/Halcyra/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        frame = component.createObject(null, { width: 900, height: 720 })
        verify(frame !== null)
    }

    function cleanup() {
        frame.destroy()
        frame = null
    }

    function showTheme(mode) {
        TestSupport.setThemeMode(mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
    }

    function openAlarmFromTheSettings() {
        frame.openRoute("/settings")
        tryCompare(frame.navigator, "busy", false)
        mouseClick(findChild(frame.navigator.currentItem, "openAlarm"))
        tryCompare(frame.navigator, "depth", 3)
        tryCompare(frame.navigator, "busy", false)
        compare(frame.navigator.currentItem.objectName, "AlarmScreen")
        return frame.navigator.currentItem
    }

    function test_fieldsFollowTheAlarm() {
        TestSupport.setAlarm("Morning FM", 6, 45, 0x1F)
        const screen = openAlarmFromTheSettings()
        compare(findChild(screen, "alarmStation").text, "Morning FM")
        compare(findChild(screen, "alarmHour").value, 6)
        compare(findChild(screen, "alarmMinute").value, 45)
        verify(findChild(screen, "alarmEnabled").checked)
        verify(findChild(screen, "alarmDay0").checked)
        verify(!findChild(screen, "alarmDay6").checked)
        verify(findChild(screen, "alarmNextRing").text.startsWith("Rings next "))
        // No day left: it cannot ring.
        for (let day = 0; day < 5; ++day)
            mouseClick(findChild(screen, "alarmDay" + day))
        tryCompare(findChild(screen, "alarmNextRing"), "text", "Choose at least one day.")
        mouseClick(findChild(screen, "alarmDay6"))
        verify(findChild(screen, "alarmNextRing").text.startsWith("Rings next Sunday"))
        mouseClick(findChild(screen, "alarmEnabled"))
        tryCompare(findChild(screen, "alarmNextRing"), "text", "The alarm is off.")
        verify(!findChild(screen, "alarmUsePlaying").enabled)
    }

    function test_picture_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_picture(data) {
        showTheme(data.mode)
        TestSupport.setAlarm("Radio Swiss Jazz", 7, 30, 0x1F)
        const screen = openAlarmFromTheSettings()
        waitForRendering(frame.contentItem)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath("alarm_settings_" + data.mode))
        frame.navigator.pop()
        tryCompare(frame.navigator, "busy", false)
        waitForRendering(frame.contentItem)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath("settings_desktop_" + data.mode))
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
    }
}
