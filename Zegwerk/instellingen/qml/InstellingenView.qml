// The frame: the sidebar, a 1-point separator, and the page column with the title above the page.
import QtQuick
import Zegwerk.Gezicht

Rectangle {
    id: frame
    width: 720
    height: 640
    color: Huisstijl.basis

    Row {
        anchors.fill: parent
        Zijbalk {
            height: frame.height
        }
        Rectangle {
            width: 1
            height: frame.height
            color: Huisstijl.scheiding
        }
        Column {
            id: kolom
            width: frame.width - 217
            height: frame.height
            Text {
                id: titel
                text: vensterModel.titel
                topPadding: 42
                bottomPadding: 14
                leftPadding: 30
                rightPadding: 30
                font.family: Huisstijl.lettertype
                font.weight: Huisstijl.gewicht(4)
                font.pointSize: Huisstijl.punten(34)
                font.letterSpacing: -0.7
                color: Huisstijl.tekst
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Pagina {
                objectName: "pagina"
                width: kolom.width
                height: kolom.height - titel.height
                bron: vensterModel.paginaBestand
                scrollt: vensterModel.paginaScrollt
            }
        }
    }
}
