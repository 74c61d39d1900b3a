import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The appearance choice and, when signed in, links to the identity provider's account pages.
ScreenScaffold {
    id: root
    objectName: "SettingsScreen"
    title: account.texts.settingsTitle

    AccountController { id: account }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
        spacing: 14

        Label {
            text: account.texts.appearance
            color: Theme.ink
            font.pixelSize: 18
            font.weight: Font.ExtraBold
        }
        SegmentedButton {
            id: themeChoice
            objectName: "themeModeChoice"
            options: account.themeModeLabels
            icons: account.themeModeIcons
            onActivated: index => account.setThemeModeIndex(index)
            // A Binding, not a plain one: a press assigns currentIndex, which would end it.
            Binding on currentIndex { value: account.themeModeIndex }
        }
        DesktopSettingsSection { Layout.fillWidth: true }

        Label {
            visible: account.signedIn
            text: account.texts.account
            color: Theme.ink
            font.pixelSize: 18
            font.weight: Font.ExtraBold
            Layout.topMargin: 12
        }
        RowLayout {
            visible: account.signedIn
            spacing: 12
            Button {
                objectName: "changePassword"
                text: account.texts.changePassword
                onClicked: account.openChangePassword()
            }
            Button {
                objectName: "securitySettings"
                text: account.texts.securitySettings
                onClicked: account.openSecuritySettings()
            }
        }
        Label {
            objectName: "signedOutHint"
            visible: !account.signedIn
            text: account.texts.signedOutHint
            color: Theme.ink
            Layout.topMargin: 12
        }
    }
}
