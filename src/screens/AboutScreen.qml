import QtQuick
import QtQuick.Controls
import Halcyra

ScreenScaffold {
    objectName: "AboutScreen"
    title: "About"
}
