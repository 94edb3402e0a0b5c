// The info symbol; a press opens the explanation below it, a second press or a click outside closes it.
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

Item {
    id: info
    property string tekst
    property alias open: uitleg.visible
    implicitWidth: 15
    implicitHeight: 15
    Accessible.role: Accessible.Button
    Accessible.name: "Uitleg"

    Image {
        anchors.centerIn: parent
        width: 13
        height: 13
        sourceSize: Qt.size(26, 26)
        source: Huisstijl.ikoon("info.circle", Huisstijl.gedempt)
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -3
        onClicked: uitleg.visible ? uitleg.close() : uitleg.open()
    }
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
