// The feedback page: a category, an optional comment with its counter, and the send with its outcome.
// It scrolls on its own, inside the frame's margins. The categories are radio rows: Tab reaches each,
// Space or Enter chooses it.
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

Flickable {
    id: pagina
    objectName: "pagina-feedback"
    readonly property QtObject m: paginaFabriek.maak("feedback", pagina)
    width: parent ? parent.width : 400
    height: parent ? parent.height : 600
    clip: true
    contentWidth: width
    contentHeight: stapel.height
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        Accessible.name: vensterModel.titel
        policy: pagina.contentHeight > pagina.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
    FocusInBeeld {
        doel: pagina
        inhoud: stapel
    }

    Column {
        id: stapel
        width: pagina.width
        spacing: 8

        KitSectieKop { tekst: pagina.m.vraag }
        Item {
            width: stapel.width
            height: categorieen.height + 8
            KitKaart {
                id: categorieen
                Repeater {
                    // Not a row: only its delegates count for the separators.
                    visible: false
                    model: pagina.m.categorieen
                    KitRij {
                        id: rij
                        required property int index
                        required property string modelData
                        titel: modelData
                        vet: index === pagina.m.categorie
                        minHoogte: 36
                        activeFocusOnTab: true
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData
                        Accessible.checkable: true
                        Accessible.checked: index === pagina.m.categorie
                        Accessible.focusable: true
                        Accessible.onPressAction: pagina.m.kiesCategorie(rij.index)
                        Keys.onPressed: (e) => {
                            if (e.key === Qt.Key_Space || e.key === Qt.Key_Return || e.key === Qt.Key_Enter) {
                                pagina.m.kiesCategorie(rij.index)
                                e.accepted = true
                            }
                        }
                        KitRadio {
                            anchors.verticalCenter: parent.verticalCenter
                            aan: rij.index === pagina.m.categorie
                        }
                        MouseArea {
                            parent: rij
                            anchors.fill: parent
                            onClicked: pagina.m.kiesCategorie(rij.index)
                        }
                        KitFocusRand {
                            parent: rij
                            toon: rij.activeFocus
                            straal: 12
                            afstand: -3
                        }
                    }
                }
            }
        }
        KitSectieKop { tekst: pagina.m.toelichting }
        KitKaart {
            Item {
                width: parent ? parent.width : 400
                height: 130
                ScrollView {
                    anchors.fill: parent
                    TextArea {
                        id: toelichting
                        objectName: "toelichting"
                        text: pagina.m.tekst
                        onTextChanged: pagina.m.tekst = text
                        Accessible.name: pagina.m.toelichting
                        // Tab leaves the comment, as it leaves every other control.
                        Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        padding: 10
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        font.family: Huisstijl.lettertype
                        font.pointSize: Huisstijl.punten(14)
                        color: Huisstijl.tekst
                        selectionColor: Huisstijl.gedempt
                        background: null
                    }
                }
                KitFocusRand {
                    toon: toelichting.activeFocus
                    straal: 18
                    afstand: 0
                }
            }
        }
        Item {
            width: stapel.width
            height: teller.height + 8
            Text {
                id: teller
                anchors.right: parent.right
                anchors.rightMargin: 4
                text: pagina.m.teller
                font.family: Huisstijl.lettertype
                font.pointSize: Huisstijl.punten(12)
                color: pagina.m.teLang ? Huisstijl.tekst : Huisstijl.tekstZacht
            }
        }
        Row {
            spacing: 12
            bottomPadding: 4
            KitPil {
                id: knop
                objectName: "verstuur"
                primair: true
                bezig: pagina.m.toestand === "bezig"
                enabled: pagina.m.kanVersturen
                text: pagina.m.knopTekst
                onClicked: pagina.m.verstuur()
            }
            KitGroenLabel {
                visible: pagina.m.toestand === "verstuurd"
                anchors.verticalCenter: parent.verticalCenter
                tekst: pagina.m.verstuurdTekst
            }
            Text {
                objectName: "foutTekst"
                visible: pagina.m.toestand === "fout"
                anchors.verticalCenter: parent.verticalCenter
                // What the button leaves of the page's width; a long message wraps.
                width: stapel.width - knop.width - 12
                wrapMode: Text.WordWrap
                text: pagina.m.foutTekst
                font.family: Huisstijl.lettertype
                font.weight: Huisstijl.gewicht(1)
                font.pointSize: Huisstijl.punten(12.5)
                color: Huisstijl.tekst
            }
        }
        KitUitleg { tekst: pagina.m.t("Geen gedicteerde tekst, wel je toelichting en technische info.") }
    }
}
