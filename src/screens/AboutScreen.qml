import QtQuick
import QtQuick.Controls
import Halcyra

// About: a progress indicator until the package information is read, then the app's card.
ScreenScaffold {
    id: root
    objectName: "AboutScreen"
    title: info.title

    AboutInfo { id: info }

    BusyIndicator {
        objectName: "aboutProgress"
        anchors.centerIn: parent
        running: info.loading
        visible: info.loading
    }

    NeuCard {
        id: card
        objectName: "aboutCard"
        visible: !info.loading
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, Math.max(440, column.implicitWidth + 48))
        height: column.implicitHeight + 48

        Column {
            id: column
            x: 24
            y: 24
            width: card.width - 48
            spacing: 10

            NeuIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                name: "radio"
                color: Theme.ink
            }
            Label {
                objectName: "appName"
                anchors.horizontalCenter: parent.horizontalCenter
                text: info.appName
                font.pixelSize: 28
                font.weight: Font.ExtraBold
            }
            Label {
                objectName: "versionLine"
                anchors.horizontalCenter: parent.horizontalCenter
                text: info.versionText
                font.pixelSize: 16
            }
            Label {
                objectName: "buildLine"
                anchors.horizontalCenter: parent.horizontalCenter
                text: info.buildText
                font.pixelSize: 14
                color: Theme.mutedText
            }
            Label {
                objectName: "description"
                width: parent.width
                text: info.description
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 16
                topPadding: 6
                bottomPadding: 8
            }
            Button {
                objectName: "sendFeedback"
                anchors.horizontalCenter: parent.horizontalCenter
                text: info.feedbackLabel
                leftPadding: 14
                contentItem: Row {
                    spacing: 8
                    NeuIcon { width: 20; height: 20; name: "feedback"; color: Theme.onAccent; anchors.verticalCenter: parent.verticalCenter }
                    Label {
                        text: info.feedbackLabel
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.onAccent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onClicked: root.ApplicationWindow.window.openRoute(info.feedbackRoute)
            }
        }
    }
}
