// The filled mark of something that is in order: a green disc with the check cut out of it in the card's
// colour.
import QtQuick
import Zegwerk.Gezicht

Rectangle {
    property string naam
    width: 20
    height: 20
    radius: 10
    color: Huisstijl.groen
    Accessible.role: Accessible.Graphic
    Accessible.name: naam
    Image {
        anchors.centerIn: parent
        width: 12
        height: 12
        sourceSize: Qt.size(24, 24)
        source: Huisstijl.ikoon("checkmark", Huisstijl.kaart)
    }
}
