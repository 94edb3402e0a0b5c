// The log page: timings and counts, newest first; a line's text can be selected and copied.
import QtQuick
import Zegwerk.Gezicht

Column {
    id: pagina
    objectName: "pagina-logboek"
    readonly property QtObject m: paginaFabriek.maak("logboek", pagina)
    width: parent ? parent.width : 400
    spacing: 8

    KitUitleg { tekst: pagina.m.t("Tijden en aantallen, nooit je tekst.") }
    KitKaart {
        Repeater {
            // Not a row: only its delegates count for the separators.
            visible: false
            model: pagina.m.regels
            Column {
                id: regel
                required property var modelData
                width: parent ? parent.width : 400
                topPadding: 8
                bottomPadding: 8
                spacing: 2
                Text {
                    x: 16
                    text: regel.modelData.tijd
                    font.family: "monospace"
                    font.pointSize: Huisstijl.punten(11)
                    color: Huisstijl.tekstZacht
                }
                TextEdit {
                    x: 16
                    width: regel.width - 32
                    text: regel.modelData.tekst
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    font.pointSize: Huisstijl.punten(12)
                    color: Huisstijl.tekst
                    selectionColor: Huisstijl.gedempt
                }
            }
        }
    }
    Item {
        width: parent ? parent.width : 400
        height: wis.height + 6
        KitPil {
            id: wis
            y: 6
            primair: true
            text: pagina.m.t("Wis logboek")
            onClicked: pagina.m.wis()
        }
    }
}
