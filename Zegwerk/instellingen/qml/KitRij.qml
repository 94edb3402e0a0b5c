// The standard row: title (with an info symbol), subtitle, and a control on the right.
import QtQuick
import Zegwerk.Gezicht

Item {
    property string titel
    property string uitleg
    property bool vet: true
    property bool uitlegMono: false
    property string info
    property real minHoogte: 48
    default property alias rechts: rechtsVak.data

    id: rij
    readonly property bool heeftUitleg: uitleg.length > 0
    // The text column gets what the control leaves; a long title wraps rather than push it out.
    readonly property real tekstBreedte: Math.max(60, width - 32 - rechtsVak.width - 20)
    width: parent ? parent.width : 400
    implicitHeight: Math.max(minHoogte, kolom.height + (heeftUitleg ? 20 : 0), rechtsVak.height)
    height: implicitHeight
    // A switch or picker on the right without a name of its own is called by the row's title, as a
    // label names its field.
    Component.onCompleted: {
        for (let i = 0; i < rechtsVak.children.length; ++i) {
            const c = rechtsVak.children[i]
            if (c.naam !== undefined && c.naam === "") c.naam = Qt.binding(() => rij.titel)
        }
    }

    Column {
        id: kolom
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: rij.tekstBreedte
        spacing: 2
        Row {
            visible: rij.titel.length > 0
            spacing: 6
            Text {
                id: titelTekst
                width: Math.min(implicitWidth, rij.tekstBreedte - (infoKnop.visible ? infoKnop.width + 6 : 0))
                wrapMode: Text.WordWrap
                text: rij.titel
                font.family: Huisstijl.lettertype
                font.weight: Huisstijl.gewicht(rij.vet ? 3 : 1)
                font.pointSize: Huisstijl.punten(14.5)
                color: Huisstijl.tekst
                // A label, as a form's: the control on the right carries the same name.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            KitInfo {
                id: infoKnop
                anchors.verticalCenter: titelTekst.verticalCenter
                visible: rij.info.length > 0
                rijTitel: rij.titel
                tekst: rij.info
            }
        }
        Text {
            visible: rij.heeftUitleg
            width: rij.tekstBreedte
            text: rij.uitleg
            wrapMode: Text.WordWrap
            font.family: rij.uitlegMono ? "monospace" : Huisstijl.lettertype
            font.pointSize: Huisstijl.punten(rij.uitlegMono ? 11.5 : 12.5)
            color: Huisstijl.tekstZacht
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
    Row {
        id: rechtsVak
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
    }
}
