// A menu picker: the current name with a chevron; the menu marks the current item.
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

Rectangle {
    property var namen: []
    property int huidig: -1
    signal gekozen(int index)

    id: keuze
    implicitWidth: label.implicitWidth + 21
    implicitHeight: 32
    width: implicitWidth
    height: implicitHeight
    radius: 9
    color: Huisstijl.basis
    border.color: Huisstijl.scheiding
    opacity: enabled ? 1 : 0.4

    Row {
        id: label
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            text: keuze.huidig >= 0 && keuze.huidig < keuze.namen.length ? keuze.namen[keuze.huidig] : ""
            font.family: Huisstijl.lettertype
            font.weight: Huisstijl.gewicht(2)
            font.pointSize: Huisstijl.punten(13.5)
            color: Huisstijl.tekst
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            sourceSize: Qt.size(20, 20)
            source: Huisstijl.ikoon("chevron.up.chevron.down", Huisstijl.tekstZacht)
        }
    }
    function openMenu() { menu.popup(keuze, Math.min(0, keuze.width - menu.width), keuze.height + 2) }
    MouseArea {
        anchors.fill: parent
        onClicked: keuze.openMenu()
    }
    Menu {
        id: menu
        background: Rectangle {
            implicitWidth: 180
            color: Huisstijl.basis
            border.color: Huisstijl.scheiding
            radius: 8
        }
        Repeater {
            model: keuze.namen
            MenuItem {
                id: item
                required property int index
                required property string modelData
                text: modelData
                onTriggered: keuze.gekozen(index)
                contentItem: Row {
                    spacing: 6
                    Image {
                        width: 12
                        height: 12
                        anchors.verticalCenter: parent.verticalCenter
                        sourceSize: Qt.size(24, 24)
                        opacity: item.index === keuze.huidig ? 1 : 0
                        source: Huisstijl.ikoon("checkmark", Huisstijl.tekst)
                    }
                    Text {
                        text: item.modelData
                        font.family: Huisstijl.lettertype
                        font.pointSize: Huisstijl.punten(13.5)
                        color: Huisstijl.tekst
                    }
                }
                background: Rectangle {
                    color: item.highlighted ? Huisstijl.kaart : "transparent"
                    radius: 6
                }
            }
        }
    }
}
