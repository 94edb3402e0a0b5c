// The styles page: the standard style, then one row per application with its style and a remove button.
import QtQuick
import Zegwerk.Gezicht

Column {
    id: pagina
    objectName: "pagina-stijlen"
    readonly property QtObject m: paginaFabriek.maak("stijlen", pagina)
    width: parent ? parent.width : 400
    spacing: 8

    KitKaart {
        KitRij {
            titel: pagina.m.t("Standaardstijl")
            info: pagina.m.t("Zakelijk: volledige zinnen zoals in een e-mail. Los: zoals een chatbericht. Letterlijk: zo min mogelijk veranderen, code en termen blijven precies staan.")
            KitKeuze {
                objectName: "standaardStijl"
                namen: pagina.m.stijlNamen
                huidig: pagina.m.standaardStijl
                onGekozen: (i) => pagina.m.zetStandaardStijl(i)
            }
        }
    }
    KitUitleg {
        tekst: pagina.m.t("Voor apps die niet in de lijst staan.")
        bottomPadding: 8
    }
    KitSectieKop { tekst: pagina.m.t("Per app") }
    KitKaart {
        Repeater {
            // Not a row: only its delegates count for the separators.
            visible: false
            // By count: a changed row keeps its items (and the keyboard focus in them); only a row
            // added or removed builds them anew.
            model: pagina.m.rijen.length
            KitRij {
                id: rij
                required property int index
                readonly property var modelData: pagina.m.rijen[index] ?? ({})
                titel: modelData.naam ?? ""
                uitleg: modelData.herkent ?? ""
                uitlegMono: modelData.mono ?? false
                KitKeuze {
                    anchors.verticalCenter: parent.verticalCenter
                    namen: pagina.m.stijlNamen
                    huidig: rij.modelData.stijl ?? -1
                    onGekozen: (i) => pagina.m.zetStijl(i, rij.modelData.bundleId)
                }
                KitSymboolKnop {
                    anchors.verticalCenter: parent.verticalCenter
                    symbool: "minus.circle"
                    text: pagina.m.verwijderLabel(rij.modelData.naam ?? "")
                    onClicked: {
                        // The row and this button go; from the keyboard the focus stays in the card.
                        // (Taken before: the row's names are gone once it is removed.)
                        const doel = activeFocus ? toevoegen : null
                        pagina.m.verwijder(rij.modelData.bundleId)
                        if (doel) doel.forceActiveFocus(Qt.TabFocusReason)
                    }
                }
            }
        }
        Item {
            width: parent ? parent.width : 400
            height: 52
            KitPil {
                id: toevoegen
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                primair: true
                text: pagina.m.t("App toevoegen...")
                onClicked: pagina.m.voegAppToe()
            }
            KitPil {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: pagina.m.t("Standaard terugzetten")
                onClicked: pagina.m.zetStandaardTerug()
            }
        }
    }
}
