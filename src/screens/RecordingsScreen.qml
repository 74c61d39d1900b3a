import QtQuick
import QtQuick.Controls
import Halcyra

ScreenScaffold {
    objectName: "RecordingsScreen"
    title: "Recordings"
}
