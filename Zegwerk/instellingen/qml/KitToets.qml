// A key cap, shown verbatim; `naam` is what a screen reader reads (the cap itself unless given).
import QtQuick
import Zegwerk.Gezicht

Rectangle {
    property alias tekst: label.text
    property string naam: tekst
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: 8
    color: Huisstijl.basis
    Accessible.role: Accessible.StaticText
    Accessible.name: naam
    Accessible.ignored: !visible
    Text {
        id: label
        anchors.centerIn: parent
        font.family: Huisstijl.lettertype
        font.weight: Huisstijl.gewicht(2)
        font.pointSize: Huisstijl.punten(13)
        color: Huisstijl.tekst
    }
}
