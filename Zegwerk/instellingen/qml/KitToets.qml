// A key cap, shown verbatim.
import QtQuick
import Zegwerk.Gezicht

Rectangle {
    property alias tekst: label.text
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: 8
    color: Huisstijl.basis
    Text {
        id: label
        anchors.centerIn: parent
        font.family: Huisstijl.lettertype
        font.weight: Huisstijl.gewicht(2)
        font.pointSize: Huisstijl.punten(13)
        color: Huisstijl.tekst
    }
}
