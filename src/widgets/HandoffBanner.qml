pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// "Continue … — last played on …": what another of the listener's devices played last, with
// Dismiss and Continue. What shows and what the buttons do is HandoffBannerController's.
Item {
    id: root
    objectName: "handoffBanner"
    readonly property alias controller: banner

    visible: banner.shown
    implicitHeight: visible ? card.implicitHeight + 16 : 0

    HandoffBannerController { id: banner }

    NeuCard {
        id: card
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12; topMargin: 8 }
        implicitHeight: row.implicitHeight + 20
        offset: 3
        RowLayout {
            id: row
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 14; rightMargin: 8 }
            spacing: 12
            NeuIcon {
                name: banner.icon
                color: Theme.ink
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                objectName: "handoffText"
                Layout.fillWidth: true
                text: banner.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.ink
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "handoffDismiss"
                text: banner.dismissLabel
                flat: true
                onClicked: banner.dismiss()
            }
            Button {
                objectName: "handoffContinue"
                text: banner.continueLabel
                highlighted: true
                onClicked: banner.continuePlayback()
            }
        }
    }
}
