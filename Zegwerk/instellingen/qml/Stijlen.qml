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
            model: pagina.m.rijen
            KitRij {
                id: rij
                required property var modelData
                titel: modelData.naam
                uitleg: modelData.herkent
                uitlegMono: modelData.mono
                opacity: modelData.gedempt ? 0.55 : 1
                KitKeuze {
                    anchors.verticalCenter: parent.verticalCenter
                    namen: pagina.m.stijlNamen
                    huidig: rij.modelData.stijl
                    onGekozen: (i) => pagina.m.zetStijl(i, rij.modelData.bundleId)
                }
                Item {
                    width: 22
                    height: 22
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.Button
                    Accessible.name: pagina.m.verwijderLabel(rij.modelData.naam)
                    Image {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        sourceSize: Qt.size(32, 32)
                        source: Huisstijl.ikoon("minus.circle", Huisstijl.gedempt)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: pagina.m.verwijder(rij.modelData.bundleId)
                    }
                }
            }
        }
        Item {
            width: parent ? parent.width : 400
            height: 52
            KitPil {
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
