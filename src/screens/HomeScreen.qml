import QtQuick
import QtQuick.Controls
import Halcyra

ScreenScaffold {
    objectName: "HomeScreen"
    title: "Halcyra Radio"
}
