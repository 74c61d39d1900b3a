import QtQuick
import QtQuick.Templates as T
import Halcyra

// Surface card with the ink outline and hard shadow; title 20 px weight 800, content 16 px.
T.Dialog {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 20
    topPadding: 8
    font.pixelSize: 16

    background: NeuCard {}

    header: T.Label {
        text: control.title
        visible: control.title
        elide: T.Label.ElideRight
        font.pixelSize: 20
        font.weight: Font.ExtraBold
        color: Theme.ink
        padding: 20
        bottomPadding: 8
    }

    footer: DialogButtonBox {
        visible: count > 0
        standardButtons: control.standardButtons
    }

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
    T.Overlay.modeless: Rectangle { color: "transparent" }
}
