// The info symbol; a press (or Space, Enter) opens the explanation below it, a second press, a click
// outside, Esc or leaving it with Tab closes it. A screen reader calls it after its row and reads the
// explanation as its description.
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht
import Zegwerk.Instellingen

KitSymboolKnop {
    id: info
    property string tekst
    property string rijTitel
    property alias open: uitleg.visible
    symbool: "info.circle"
    maat: 13
    implicitWidth: 15
    implicitHeight: 15
    text: Kit.uitlegBij(rijTitel)
    Accessible.ignored: !visible
    // The symbol is small: a click a little beside it counts too.
    containmentMask: QtObject {
        function contains(p: point): bool {
            return p.x >= -3 && p.y >= -3 && p.x <= info.width + 3 && p.y <= info.height + 3
        }
    }
    Accessible.description: tekst
    onClicked: uitleg.visible ? uitleg.close() : uitleg.open()
    Keys.onEscapePressed: (e) => {
        e.accepted = uitleg.visible
        uitleg.close()
    }
    onActiveFocusChanged: if (!activeFocus) uitleg.close()

    Popup {
        id: uitleg
        y: parent.height + 6
        x: -20
        padding: 14
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            color: Huisstijl.basis
            border.color: Huisstijl.scheiding
            radius: 10
        }
        contentItem: Text {
            width: 300
            text: info.tekst
            wrapMode: Text.WordWrap
            font.family: Huisstijl.lettertype
            font.pointSize: Huisstijl.punten(12.5)
            color: Huisstijl.tekst
        }
        contentWidth: 300
    }
}
