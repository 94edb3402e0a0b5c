// The sidebar: one row per page, and the brand line at the foot. For the keyboard it is one stop in the
// Tab order, on the chosen page's row; the arrow keys (and Home, End) choose the page above or below.
import QtQuick
import Zegwerk.Gezicht

Rectangle {
    width: 216
    color: Huisstijl.kaart

    FocusScope {
        id: zijbalk
        objectName: "zijbalk"
        x: 12
        y: 58
        width: 216 - 24
        height: rijen.height
        activeFocusOnTab: true
        Accessible.role: Accessible.PageTabList
        Accessible.name: vensterModel.lijstNaam

        Column {
            id: rijen
            width: parent.width
            spacing: 3
            Repeater {
                model: vensterModel.titels
                Rectangle {
                    id: rij
                    required property int index
                    required property string modelData
                    readonly property bool gekozen: vensterModel.gekozen === index
                    width: parent.width
                    height: 38
                    radius: 11
                    color: gekozen ? Huisstijl.tekst : "transparent"
                    // The chosen row holds the sidebar's focus, so Tab lands there.
                    onGekozenChanged: if (gekozen) focus = true
                    Component.onCompleted: if (gekozen) focus = true
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData
                    Accessible.selectable: true
                    Accessible.selected: gekozen
                    Accessible.focusable: true
                    Accessible.onPressAction: vensterModel.kies(rij.index)
                    Keys.onUpPressed: vensterModel.stap(-1)
                    Keys.onDownPressed: vensterModel.stap(1)
                    Keys.onPressed: (e) => {
                        if (e.key === Qt.Key_Home) vensterModel.kies(0)
                        else if (e.key === Qt.Key_End) vensterModel.kies(vensterModel.titels.length - 1)
                        else if (e.key === Qt.Key_Space || e.key === Qt.Key_Return || e.key === Qt.Key_Enter)
                            vensterModel.kies(rij.index)
                        else return
                        e.accepted = true
                    }

                    Row {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Rectangle {
                            width: 26
                            height: 26
                            radius: 7
                            color: Huisstijl.basis
                            Image {
                                anchors.centerIn: parent
                                width: 14
                                height: 14
                                sourceSize: Qt.size(28, 28)
                                source: Huisstijl.ikoon(vensterModel.symbolen[rij.index], Huisstijl.tekst)
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: rij.width - 16 - 36
                            text: rij.modelData
                            elide: Text.ElideRight
                            fontSizeMode: Text.HorizontalFit
                            minimumPointSize: Huisstijl.punten(14.5 * 0.85)
                            font.family: Huisstijl.lettertype
                            font.weight: Huisstijl.gewicht(rij.gekozen ? 3 : 2)
                            font.pointSize: Huisstijl.punten(14.5)
                            color: rij.gekozen ? Huisstijl.basis : Huisstijl.tekst
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: vensterModel.kies(rij.index)
                    }
                    KitFocusRand {
                        toon: rij.activeFocus
                        straal: rij.radius
                        afstand: 2
                    }
                }
            }
        }
    }
    Row {
        x: 12 + 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        Repeater {
            model: ["Zegwerk", ".", " door KORBELIN"]
            Text {
                required property int index
                required property string modelData
                text: modelData
                font.family: Huisstijl.lettertype
                font.pointSize: Huisstijl.punten(11.5)
                color: index === 1 ? Huisstijl.rood : Huisstijl.tekstZacht
            }
        }
    }
}
