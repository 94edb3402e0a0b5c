// The general page: hold key and toggle shortcut, clean-up, spoken commands, noise suppression,
// consent, the indicator's look, clipboard restore, login and updates.
import QtQuick
import Zegwerk.Gezicht

Column {
    width: parent ? parent.width : 400
    spacing: 8
    Component.onCompleted: algemeen.geopend()

    KitSectieKop { tekst: algemeen.t("Sneltoetsen") }
    KitKaart {
        KitRij {
            titel: algemeen.t("Ingedrukt houden")
            uitleg: algemeen.houdToetsHint
            info: algemeen.t("Houd de toets vast terwijl je praat en laat los om te plakken. Een korte tik of een combinatie met een andere toets (zoals AltGr+E voor é) start niets. Typ je tekens met AltGr, kies dan Rechter Super. Fn ziet Zegwerk alleen via evdev: je gebruiker moet in de groep input staan (zie Toestemmingen) en niet elk toetsenbord geeft Fn door.")
            minHoogte: 44
            KitKeuze {
                namen: algemeen.houdToetsNamen
                huidig: algemeen.houdToets
                onGekozen: (i) => algemeen.kiesHoudToets(i)
            }
        }
        SneltoetsOpnemer {}
    }
    KitInstelling {
        titel: algemeen.t("Tekst opschonen")
        uitleg: algemeen.t("Leestekens, hoofdletters en eh's weg.")
        info: algemeen.t("Aan: een klein taalmodel zet leestekens en hoofdletters goed, haalt eh en ehm weg en verbetert namen uit de woordenlijst. Uit: je krijgt precies wat de spraakherkenning hoorde.")
        KitSchakelaar {
            objectName: "opschonenSchakelaar"
            aan: algemeen.opschonen
            onGeschakeld: (a) => algemeen.zetOpschonen(a)
        }
    }
    KitInstelling {
        titel: algemeen.t("Opschonen")
        uitleg: algemeen.t("Hoe ver je zinnen worden opgeschoond.")
        info: algemeen.t("Licht: leestekens, hoofdletters, eh en ehm; je zinnen blijven zoals je ze zei. Strak (standaard): haalt ook valse starts, afgebroken halve zinnen en opvulwoorden als zeg maar, gewoon en eigenlijk weg. Zo wordt \"Dat moet wel... Ik wil eigenlijk gewoon niet dat ze een key invullen\": \"Ik wil niet dat ze een key invullen.\" Er wordt niets samengevat of toegevoegd. Stijl Letterlijk blijft altijd minimaal.")
        KitKeuze {
            objectName: "niveauKeuze"
            enabled: algemeen.niveauKiesbaar
            namen: algemeen.niveauNamen
            huidig: algemeen.niveau
            onGekozen: (i) => algemeen.kiesNiveau(i)
        }
    }
    KitInstelling {
        titel: algemeen.t("Spraakopdrachten")
        uitleg: algemeen.t("Zeg nieuwe regel, komma of schrap dat.")
        info: algemeen.t("Aan: zeg \"nieuwe regel\", \"nieuwe alinea\", \"komma\", \"punt\" of \"schrap dat\". Zeg ze los, met een korte pauze ervoor of erna; \"de nieuwe regel geldt\" blijft gewoon tekst. In stijl Letterlijk staan ze altijd uit.")
        KitSchakelaar {
            aan: algemeen.spraakopdrachten
            onGeschakeld: (a) => algemeen.zetSpraakopdrachten(a)
        }
    }
    KitInstelling {
        titel: algemeen.t("Ruisonderdrukking")
        uitleg: algemeen.t("Zachter achtergrondgeluid, tv en andere stemmen.")
        info: algemeen.t("Aan: de stemverwerking maakt achtergrondgeluid, tv en andere stemmen zachter. Klinkt de herkenning slechter, zet het dan uit.")
        KitSchakelaar {
            aan: algemeen.ruisonderdrukking
            onGeschakeld: (a) => algemeen.zetRuisonderdrukking(a)
        }
    }

    KitSectieKop { tekst: algemeen.t("Privacy") }
    KitKaart {
        KitRij {
            titel: algemeen.t("Toestemming spraakdienst")
            minHoogte: 48
            Text {
                objectName: "toestemmingStand"
                anchors.verticalCenter: parent.verticalCenter
                text: algemeen.heeftToestemming ? algemeen.toestemmingDatum : algemeen.t("Niet gegeven")
                font.family: Huisstijl.lettertype
                font.pointSize: Huisstijl.punten(13.5)
                color: Huisstijl.tekstZacht
                Accessible.role: Accessible.StaticText
                Accessible.name: algemeen.toestemmingNaam
            }
            KitPil {
                primair: true
                text: algemeen.heeftToestemming ? algemeen.t("Trek toestemming in") : algemeen.t("Bekijk en geef toestemming")
                onClicked: algemeen.heeftToestemming ? algemeen.trekToestemmingIn() : algemeen.geefToestemming()
            }
        }
    }
    KitUitleg {
        objectName: "voetnoot"
        tekst: algemeen.voetnoot
        bottomPadding: 8
    }

    KitSectieKop { tekst: algemeen.t("Weergave") }
    Item {
        width: parent.width
        height: weergaveKaart.height + 8
        KitKaart {
            id: weergaveKaart
            KitRij {
                titel: algemeen.t("Opname-indicator")
                minHoogte: 48
                KitKeuze {
                    namen: algemeen.weergaveNamen
                    huidig: algemeen.weergave
                    onGekozen: (i) => algemeen.kiesWeergave(i)
                }
            }
        }
    }

    KitSectieKop { tekst: algemeen.t("Plakken") }
    KitInstelling {
        titel: algemeen.t("Klembord na plakken herstellen")
        uitleg: algemeen.t("Zet je vorige klembord terug na het plakken.")
        info: algemeen.t("Aan: Zegwerk plakt via het klembord en zet daarna terug wat je eerder gekopieerd had. Uit: de gedicteerde tekst blijft op het klembord staan, handig als een app traag plakt.")
        KitSchakelaar {
            aan: algemeen.klembordHerstellen
            onGeschakeld: (a) => algemeen.zetKlembordHerstellen(a)
        }
    }

    KitSectieKop { tekst: algemeen.t("Opstarten") }
    Item {
        width: parent.width
        height: inlogKaart.height + 8
        KitKaart {
            id: inlogKaart
            KitRij {
                titel: algemeen.t("Start Zegwerk bij inloggen")
                uitleg: algemeen.inlogMelding
                minHoogte: 48
                KitSchakelaar {
                    aan: algemeen.inlogAan
                    onGeschakeld: (a) => algemeen.zetInloggen(a)
                }
            }
        }
    }

    KitSectieKop { tekst: algemeen.t("Updates") }
    KitKaart {
        KitRij {
            titel: algemeen.t("Automatisch updaten")
            uitleg: algemeen.versie
            minHoogte: 48
            KitPil {
                anchors.verticalCenter: parent.verticalCenter
                text: algemeen.t("Zoek nu")
                enabled: algemeen.kanZoeken
                onClicked: algemeen.zoekNu()
            }
            KitSchakelaar {
                anchors.verticalCenter: parent.verticalCenter
                aan: algemeen.automatischZoeken
                onGeschakeld: (a) => algemeen.zetAutomatischZoeken(a)
            }
        }
    }
}
