// The word-list page: the count, and the list as text, stored at every change.
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

Column {
    id: pagina
    objectName: "pagina-woordenlijst"
    readonly property QtObject m: paginaFabriek.maak("woordenlijst", pagina)
    width: parent ? parent.width : 400
    spacing: 8
    Component.onCompleted: m.laad()

    KitUitleg { tekst: pagina.m.uitleg }
    KitKaart {
        ScrollView {
            width: parent ? parent.width : 400
            height: 360
            TextArea {
                objectName: "woordenTekst"
                text: pagina.m.tekst
                onTextChanged: pagina.m.tekst = text
                padding: 10
                wrapMode: TextEdit.NoWrap
                selectByMouse: true
                font.family: "monospace"
                font.pointSize: Huisstijl.punten(13)
                color: Huisstijl.tekst
                selectionColor: Huisstijl.gedempt
                background: null
            }
        }
    }
}
