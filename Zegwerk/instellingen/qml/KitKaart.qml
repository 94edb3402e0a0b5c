// A rounded card that stacks its rows, with an inset separator above every row but the first.
import QtQuick
import Zegwerk.Gezicht

Rectangle {
    default property alias inhoud: kolom.data
    id: kaart
    width: parent ? parent.width : 400
    height: kolom.implicitHeight
    radius: 18
    color: Huisstijl.kaart
    clip: true

    Column {
        id: kolom
        width: kaart.width
        spacing: 0
    }
    Repeater {
        model: Math.max(0, kolom.visibleChildren.length - 1)
        Rectangle {
            x: 16
            y: kolom.visibleChildren[index + 1].y
            width: kaart.width - 16
            height: 1
            color: Huisstijl.scheiding
        }
    }
}
