import QtQuick
import QtQuick.Controls
import Halcyra

ScreenScaffold {
    objectName: "SettingsScreen"
    title: "Settings"
}
