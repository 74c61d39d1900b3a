pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The alarm: on or off, the time, the weekdays, the station to wake to and how loud it
// ends up. Every change is kept at once; the last line says when it rings next.
ScreenScaffold {
    id: root
    objectName: "AlarmScreen"
    title: "Alarm"

    AlarmForm { id: form }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
        spacing: 14

        Switch {
            objectName: "alarmEnabled"
            text: "Wake me up with the radio"
            checked: form.enabled
            onToggled: form.enabled = checked
        }
        RowLayout {
            spacing: 8
            Label { text: "Time"; color: Theme.ink; font.pixelSize: 16; font.weight: Font.Bold; Layout.preferredWidth: 80 }
            SpinBox {
                objectName: "alarmHour"
                from: 0; to: 23
                value: form.hour
                editable: true
                textFromValue: (value, locale) => String(value).padStart(2, "0")
                onValueModified: form.setTime(value, form.minute)
                Accessible.name: "Hour"
            }
            Label { text: ":"; color: Theme.ink; font.pixelSize: 20; font.weight: Font.ExtraBold }
            SpinBox {
                objectName: "alarmMinute"
                from: 0; to: 59
                value: form.minute
                editable: true
                textFromValue: (value, locale) => String(value).padStart(2, "0")
                onValueModified: form.setTime(form.hour, value)
                Accessible.name: "Minute"
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: form.weekdayNames
                delegate: Chip {
                    required property string modelData
                    required property int index
                    objectName: "alarmDay" + index
                    text: modelData
                    checkable: true
                    checked: (form.weekdays & (1 << index)) !== 0
                    onClicked: form.toggleWeekday(index)
                }
            }
        }
        RowLayout {
            spacing: 12
            Label { text: "Station"; color: Theme.ink; font.pixelSize: 16; font.weight: Font.Bold; Layout.preferredWidth: 80 }
            Label {
                objectName: "alarmStation"
                text: form.stationName !== "" ? form.stationName : "None chosen"
                color: Theme.ink
                font.pixelSize: 16
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Button {
                objectName: "alarmUsePlaying"
                text: "Use the station playing now"
                enabled: form.canUsePlayingStation
                onClicked: form.usePlayingStation()
            }
        }
        RowLayout {
            spacing: 12
            Label { text: "Volume"; color: Theme.ink; font.pixelSize: 16; font.weight: Font.Bold; Layout.preferredWidth: 80 }
            Slider {
                objectName: "alarmVolume"
                from: 0.05; to: 1
                value: form.volume
                Layout.preferredWidth: 220
                Accessible.name: "Alarm volume"
                onMoved: form.volume = value
            }
        }
        Label {
            objectName: "alarmNextRing"
            text: form.nextRingText
            color: Theme.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: "The volume rises over half a minute. If the station cannot be reached, a tone sounds instead."
            color: Theme.ink
            opacity: 0.75
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "alarmStop"
            visible: form.toneSounding
            text: "Stop alarm"
            onClicked: form.stopAlarm()
        }
    }
}
