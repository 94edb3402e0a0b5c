// A green confirmation: a dot and a word.
import QtQuick
import Zegwerk.Gezicht

Row {
    property alias tekst: label.text
    spacing: 7
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: Huisstijl.groen
    }
    Text {
        id: label
        font.family: Huisstijl.lettertype
        font.weight: Huisstijl.gewicht(3)
        font.pointSize: Huisstijl.punten(14)
        color: Huisstijl.groen
    }
}
