// A button that is only a symbol. Its `text` is not drawn: it is the name a screen reader reads.
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

AbstractButton {
    property string symbool
    property color kleur: Huisstijl.gedempt
    property real maat: 16

    id: knop
    implicitWidth: maat + 6
    implicitHeight: maat + 6
    padding: 0
    opacity: !enabled ? 0.4 : (down ? 0.75 : 1)
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: knop.clicked()
    Keys.onEnterPressed: knop.clicked()

    contentItem: Item {
        Image {
            anchors.centerIn: parent
            width: knop.maat
            height: knop.maat
            sourceSize: Qt.size(knop.maat * 2, knop.maat * 2)
            source: Huisstijl.ikoon(knop.symbool, knop.kleur)
        }
    }
    background: null
    KitFocusRand {
        toon: knop.visualFocus
        straal: knop.width / 2
        afstand: 1
    }
}
