// A menu picker: the current name with a chevron; the menu marks the current item. Space, Enter or an
// arrow key opens the menu on the current item; there the arrows move, Enter chooses and Esc closes,
// and the focus comes back to the picker. `naam` is what a screen reader calls it (a row gives its title).
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

Rectangle {
    property var namen: []
    property int huidig: -1
    property string naam
    signal gekozen(int index)
    readonly property string huidigeNaam: huidig >= 0 && huidig < namen.length ? namen[huidig] : ""
    // Whether the menu was opened from the keyboard, so closing it brings the focus back.
    property bool terugNaMenu: false
    // Drawn as a secondary pill: disabled, the label softens but stays readable.
    readonly property var kleuren: Huisstijl.pil(false, enabled, false, false, Huisstijl.donker)

    id: keuze
    implicitWidth: label.implicitWidth + 21
    implicitHeight: 32
    width: implicitWidth
    height: implicitHeight
    radius: 9
    color: kleuren.vulling
    border.color: kleuren.rand
    activeFocusOnTab: true
    Accessible.role: Accessible.ComboBox
    Accessible.name: naam.length > 0 ? naam : huidigeNaam
    Accessible.description: huidigeNaam
    Accessible.focusable: true
    Accessible.onPressAction: openMenu()
    Keys.onPressed: (e) => {
        if (e.key === Qt.Key_Space || e.key === Qt.Key_Return || e.key === Qt.Key_Enter ||
                e.key === Qt.Key_Up || e.key === Qt.Key_Down) {
            keuze.terugNaMenu = true
            keuze.openMenu()
            e.accepted = true
        }
    }

    Row {
        id: label
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            text: keuze.huidigeNaam
            font.family: Huisstijl.lettertype
            font.weight: Huisstijl.gewicht(2)
            font.pointSize: Huisstijl.punten(13.5)
            color: keuze.kleuren.tekst
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            sourceSize: Qt.size(20, 20)
            source: Huisstijl.ikoon("chevron.up.chevron.down", keuze.enabled ? Huisstijl.tekstZacht : keuze.kleuren.tekst)
        }
    }
    function openMenu() {
        if (!enabled) return
        menu.popup(keuze, Math.min(0, keuze.width - menu.width), keuze.height + 2)
        menu.currentIndex = keuze.huidig
    }
    KitFocusRand {
        toon: keuze.activeFocus
        straal: keuze.radius
    }
    MouseArea {
        anchors.fill: parent
        onClicked: keuze.openMenu()
    }
    Menu {
        id: menu
        onClosed: {
            if (keuze.terugNaMenu) keuze.forceActiveFocus(Qt.TabFocusReason)
            keuze.terugNaMenu = false
        }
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
                Accessible.role: Accessible.MenuItem
                Accessible.name: modelData
                Accessible.checkable: true
                Accessible.checked: index === keuze.huidig
                Keys.onReturnPressed: item.triggered()
                Keys.onEnterPressed: item.triggered()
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
                    // Opened from the keyboard, the item that Enter will choose is ringed.
                    border.width: item.highlighted && keuze.terugNaMenu ? 2 : 0
                    border.color: Huisstijl.focus
                }
            }
        }
    }
}
