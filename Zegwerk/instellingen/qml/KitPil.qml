// A pill button: filled when primary, outlined otherwise; dimmed while pressed, faint when disabled.
// Space or Enter presses it; the focus ring shows when the keyboard brought it there.
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

Button {
    property bool primair: false
    id: knop
    implicitHeight: 28
    leftPadding: 14
    rightPadding: 14
    topPadding: 0
    bottomPadding: 0
    opacity: !enabled ? 0.4 : (down ? 0.75 : 1)
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: knop.clicked()
    Keys.onEnterPressed: knop.clicked()
    contentItem: Text {
        text: knop.text
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        font.family: Huisstijl.lettertype
        font.weight: Huisstijl.gewicht(3)
        font.pointSize: Huisstijl.punten(12.5)
        color: knop.primair ? Huisstijl.basis : Huisstijl.tekst
    }
    background: Rectangle {
        radius: height / 2
        color: knop.primair ? Huisstijl.tekst : Huisstijl.basis
        border.width: knop.primair ? 0 : 1
        border.color: Huisstijl.scheiding
    }
    KitFocusRand {
        toon: knop.visualFocus
        straal: knop.height / 2
    }
}
