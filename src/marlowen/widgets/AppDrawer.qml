import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The navigation drawer with the account's sign-in and sign-out. Built with the section it is
// shown from ("radio", "podcasts" or other) and the navigator its routes open on.
Drawer {
    id: root
    property string section
    property StackView navigator

    objectName: "appDrawer"
    edge: Qt.LeftEdge
    width: 300
    height: parent ? parent.height : 0

    readonly property AccountController account: account

    function activate(key: string) {
        const action = account.activate(key)
        if (action.closeDrawer)
            root.close()
        if (action.popToRoot && root.navigator)
            root.navigator.pop(null)
        if (action.route !== "" && root.navigator)
            root.navigator.push(Routes.screenFor(action.route).toString())
        if (action.confirmLogout)
            logoutDialog.open()
        if (action.signIn)
            signInDialog.open()
    }

    AccountController {
        id: account
        section: root.section
        onCloseDrawerRequested: root.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 4
            Label {
                text: account.texts.appTitle
                color: Theme.ink
                font.pixelSize: 26
                font.weight: Font.ExtraBold
            }
            Label {
                objectName: "drawerUserName"
                visible: account.userName !== ""
                text: account.userName
                color: Theme.ink
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }

        Repeater {
            model: account.drawerEntries
            delegate: ItemDelegate {
                required property var modelData
                objectName: "drawerEntry_" + modelData.key
                text: modelData.label
                highlighted: modelData.current
                font.weight: modelData.current ? Font.ExtraBold : Font.DemiBold
                Layout.fillWidth: true
                leftPadding: 56
                onClicked: root.activate(modelData.key)
                NeuIcon {
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    name: parent.modelData.icon
                    color: Theme.ink
                }
            }
        }

        Item { Layout.fillHeight: true }
    }

    Dialog {
        id: logoutDialog
        objectName: "logoutDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: account.texts.logoutTitle
        Label {
            text: account.texts.logoutQuestion
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "logoutCancel"
                text: account.texts.cancel
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "logoutConfirm"
                text: account.texts.logoutConfirm
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: account.confirmLogout()
    }

    SignInDialog {
        id: signInDialog
        controller: account
    }
}
