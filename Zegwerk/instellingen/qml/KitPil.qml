// A pill button: filled when primary, outlined otherwise; dimmed while pressed. Busy (a spinner before
// the label) and disabled take softer house colours, never a faded label. Space or Enter presses it;
// the focus ring shows when the keyboard brought it there.
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

Button {
    property bool primair: false
    property bool bezig: false
    readonly property var kleuren: Huisstijl.pil(primair, enabled, bezig, down, Huisstijl.donker)
    id: knop
    implicitHeight: 28
    leftPadding: 14
    rightPadding: 14
    topPadding: 0
    bottomPadding: 0
    opacity: kleuren.dekking
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: knop.clicked()
    Keys.onEnterPressed: knop.clicked()
    contentItem: Row {
        spacing: 8
        KitDraaier {
            objectName: "draaier"
            visible: knop.bezig
            anchors.verticalCenter: parent.verticalCenter
            kleur: knop.kleuren.tekst
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: knop.text
            font.family: Huisstijl.lettertype
            font.weight: Huisstijl.gewicht(3)
            font.pointSize: Huisstijl.punten(12.5)
            color: knop.kleuren.tekst
        }
    }
    background: Rectangle {
        radius: height / 2
        color: knop.kleuren.vulling
        border.width: knop.primair ? 0 : 1
        border.color: knop.kleuren.rand
    }
    KitFocusRand {
        toon: knop.visualFocus
        straal: knop.height / 2
    }
}
