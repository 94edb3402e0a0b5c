// The permissions page: what dictation needs, with a button for each that is missing, then
// notifications and the hold key's route with a restart.
import QtQuick
import Zegwerk.Gezicht

Column {
    id: pagina
    objectName: "pagina-toestemmingen"
    readonly property QtObject m: paginaFabriek.maak("toestemmingen", pagina)
    width: parent ? parent.width : 400
    spacing: 8

    KitSectieKop { tekst: pagina.m.t("Nodig") }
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
                titel: modelData.titel ?? ""
                uitleg: modelData.uitleg ?? ""
                KitVinkje {
                    objectName: "klaarVinkje"
                    visible: rij.modelData.klaar === true
                    anchors.verticalCenter: parent.verticalCenter
                    naam: pagina.m.t("Toegestaan")
                }
                KitPil {
                    visible: rij.modelData.klaar === false
                    anchors.verticalCenter: parent.verticalCenter
                    primair: true
                    text: pagina.m.t("Sta toe")
                    Accessible.name: rij.modelData.knopNaam ?? text
                    onClicked: pagina.m.staToe(rij.modelData.nummer)
                }
            }
        }
    }
    KitUitleg {
        tekst: pagina.m.t("Werkt de houdtoets daarna niet, herstart dan Zegwerk.")
        bottomPadding: 8
    }
    KitSectieKop { tekst: pagina.m.t("Handig") }
    KitKaart {
        Component.onCompleted: pagina.m.getoond()
        KitRij {
            titel: pagina.m.t("Meldingen")
            uitleg: pagina.m.t("Voor foutmeldingen, nooit met je tekst erin.")
            // Once the desktop took a notice, there is nothing left to allow.
            KitVinkje {
                objectName: "meldingenVinkje"
                visible: pagina.m.meldingenAan
                anchors.verticalCenter: parent.verticalCenter
                naam: pagina.m.t("Meldingen komen aan")
            }
            KitPil {
                visible: !pagina.m.meldingenAan
                anchors.verticalCenter: parent.verticalCenter
                primair: true
                text: pagina.m.t("Sta toe")
                Accessible.name: pagina.m.t("Sta toe: Meldingen")
                onClicked: pagina.m.vraagMeldingen()
            }
        }
        KitRij {
            titel: pagina.m.houdtoetsTekst
            uitleg: pagina.m.houdtoetsUitleg
            vet: false
            KitPil {
                anchors.verticalCenter: parent.verticalCenter
                primair: true
                text: pagina.m.t("Herstart Zegwerk")
                onClicked: pagina.m.herstart()
            }
        }
    }
}
