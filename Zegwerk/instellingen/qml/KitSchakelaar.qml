// A switch tinted with the text colour; it shows the model's value and reports the user's wish.
// Space or Enter switches it; `naam` is what a screen reader calls it (a row gives its title).
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

Switch {
    property bool aan: false
    property string naam
    signal geschakeld(bool aan)

    id: schakelaar
    checked: aan
    padding: 0
    implicitWidth: 38
    implicitHeight: 22
    onToggled: {
        geschakeld(checked)
        checked = Qt.binding(function() { return schakelaar.aan })
    }
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.CheckBox
    Accessible.name: naam
    Accessible.checkable: true
    Accessible.checked: aan
    Keys.onReturnPressed: geschakeld(!aan)
    Keys.onEnterPressed: geschakeld(!aan)
    indicator: Rectangle {
        x: 0
        y: (schakelaar.height - height) / 2
        implicitWidth: 38
        implicitHeight: 22
        radius: 11
        color: schakelaar.checked ? Huisstijl.tekst : Qt.rgba(Huisstijl.gedempt.r, Huisstijl.gedempt.g, Huisstijl.gedempt.b, 0.35)
        Rectangle {
            x: schakelaar.checked ? parent.width - width - 2 : 2
            y: 2
            width: 18
            height: 18
            radius: 9
            color: schakelaar.checked ? Huisstijl.basis : "#ffffff"
            border.color: Huisstijl.scheiding
            Behavior on x { NumberAnimation { duration: Huisstijl.animatieDuur } }
        }
    }
    contentItem: Item {}
    KitFocusRand {
        toon: schakelaar.visualFocus
        straal: 11
    }
}
