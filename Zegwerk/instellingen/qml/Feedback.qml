// The feedback page: a category, an optional comment with its counter, and the send with its outcome.
// It scrolls on its own, inside the frame's margins.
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
        policy: pagina.contentHeight > pagina.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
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
                        KitRadio {
                            anchors.verticalCenter: parent.verticalCenter
                            aan: rij.index === pagina.m.categorie
                        }
                        MouseArea {
                            parent: rij
                            anchors.fill: parent
                            onClicked: pagina.m.kiesCategorie(rij.index)
                        }
                    }
                }
            }
        }
        KitSectieKop { tekst: pagina.m.toelichting }
        KitKaart {
            ScrollView {
                width: parent ? parent.width : 400
                height: 130
                TextArea {
                    objectName: "toelichting"
                    text: pagina.m.tekst
                    onTextChanged: pagina.m.tekst = text
                    Accessible.name: pagina.m.toelichting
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
                enabled: pagina.m.kanVersturen
                text: pagina.m.knopTekst
                onClicked: pagina.m.verstuur()
                contentItem: Row {
                    spacing: 8
                    BusyIndicator {
                        visible: pagina.m.toestand === "bezig"
                        running: visible
                        width: 14
                        height: 14
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: knop.text
                        font.family: Huisstijl.lettertype
                        font.weight: Huisstijl.gewicht(3)
                        font.pointSize: Huisstijl.punten(12.5)
                        color: Huisstijl.basis
                    }
                }
            }
            KitGroenLabel {
                visible: pagina.m.toestand === "verstuurd"
                anchors.verticalCenter: parent.verticalCenter
                tekst: pagina.m.verstuurdTekst
            }
            Text {
                visible: pagina.m.toestand === "fout"
                anchors.verticalCenter: parent.verticalCenter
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
