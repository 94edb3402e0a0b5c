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
        Item {
            width: parent ? parent.width : 400
            height: 360
            ScrollView {
                anchors.fill: parent
                TextArea {
                    id: woorden
                    objectName: "woordenTekst"
                    text: pagina.m.tekst
                    onTextChanged: pagina.m.tekst = text
                    Accessible.name: pagina.m.t("Woordenlijst")
                    // Tab leaves the list (one term per line has no use for a tab), as it leaves every
                    // other control.
                    Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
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
            KitFocusRand {
                toon: woorden.activeFocus
                straal: 18
                afstand: 0
            }
        }
    }
}
