// The general page: hold key and toggle shortcut, clean-up, spoken commands, noise suppression,
// consent, the indicator's look, clipboard restore, login and updates.
import QtQuick
import Zegwerk.Gezicht

Column {
    width: parent ? parent.width : 400
    spacing: 8
    Component.onCompleted: algemeen.geopend()

    KitSectieKop { tekst: "Sneltoetsen" }
    KitKaart {
        KitRij {
            titel: "Ingedrukt houden"
            info: "Houd de toets vast terwijl je praat en laat los om te plakken. Een korte tik of een combinatie met een andere toets (zoals Fn+pijltje of Option+E) start niets. Kies je Fn, zet dan bij Systeeminstellingen > Toetsenbord de optie Druk op 🌐-toets om op Doe niets."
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
        titel: "Tekst opschonen"
        uitleg: "Leestekens, hoofdletters en eh's weg."
        info: "Aan: een klein taalmodel zet leestekens en hoofdletters goed, haalt eh en ehm weg en verbetert namen uit de woordenlijst. Uit: je krijgt precies wat de spraakherkenning hoorde."
        KitSchakelaar {
            objectName: "opschonenSchakelaar"
            aan: algemeen.opschonen
            onGeschakeld: (a) => algemeen.zetOpschonen(a)
        }
    }
    KitInstelling {
        titel: "Opschonen"
        uitleg: "Hoe ver je zinnen worden opgeschoond."
        info: "Licht: leestekens, hoofdletters, eh en ehm; je zinnen blijven zoals je ze zei. Strak (standaard): haalt ook valse starts, afgebroken halve zinnen en opvulwoorden als zeg maar, gewoon en eigenlijk weg. Zo wordt \"Dat moet wel... Ik wil eigenlijk gewoon niet dat ze een key invullen\": \"Ik wil niet dat ze een key invullen.\" Er wordt niets samengevat of toegevoegd. Stijl Letterlijk blijft altijd minimaal."
        KitKeuze {
            objectName: "niveauKeuze"
            enabled: algemeen.niveauKiesbaar
            namen: algemeen.niveauNamen
            huidig: algemeen.niveau
            onGekozen: (i) => algemeen.kiesNiveau(i)
        }
    }
    KitInstelling {
        titel: "Spraakopdrachten"
        uitleg: "Zeg nieuwe regel, komma of schrap dat."
        info: "Aan: zeg \"nieuwe regel\", \"nieuwe alinea\", \"komma\", \"punt\" of \"schrap dat\". Zeg ze los, met een korte pauze ervoor of erna; \"de nieuwe regel geldt\" blijft gewoon tekst. In stijl Letterlijk staan ze altijd uit."
        KitSchakelaar {
            aan: algemeen.spraakopdrachten
            onGeschakeld: (a) => algemeen.zetSpraakopdrachten(a)
        }
    }
    KitInstelling {
        titel: "Ruisonderdrukking"
        uitleg: "Zachter achtergrondgeluid, tv en andere stemmen."
        info: "Aan: de stemverwerking maakt achtergrondgeluid, tv en andere stemmen zachter. Klinkt de herkenning slechter, zet het dan uit."
        KitSchakelaar {
            aan: algemeen.ruisonderdrukking
            onGeschakeld: (a) => algemeen.zetRuisonderdrukking(a)
        }
    }

    KitSectieKop { tekst: "Privacy" }
    KitKaart {
        KitRij {
            titel: "Toestemming spraakdienst"
            minHoogte: 48
            Text {
                objectName: "toestemmingStand"
                anchors.verticalCenter: parent.verticalCenter
                text: algemeen.heeftToestemming ? algemeen.toestemmingDatum : "Niet gegeven"
                font.family: Huisstijl.lettertype
                font.pointSize: Huisstijl.punten(13.5)
                color: Huisstijl.tekstZacht
            }
            KitPil {
                primair: true
                text: algemeen.heeftToestemming ? "Trek toestemming in" : "Bekijk en geef toestemming"
                onClicked: algemeen.heeftToestemming ? algemeen.trekToestemmingIn() : algemeen.geefToestemming()
            }
        }
    }
    KitUitleg {
        objectName: "voetnoot"
        tekst: algemeen.voetnoot
        bottomPadding: 8
    }

    KitSectieKop { tekst: "Weergave" }
    Item {
        width: parent.width
        height: weergaveKaart.height + 8
        KitKaart {
            id: weergaveKaart
            KitRij {
                titel: "Opname-indicator"
                minHoogte: 48
                KitKeuze {
                    namen: algemeen.weergaveNamen
                    huidig: algemeen.weergave
                    onGekozen: (i) => algemeen.kiesWeergave(i)
                }
            }
        }
    }

    KitSectieKop { tekst: "Plakken" }
    KitInstelling {
        titel: "Klembord na plakken herstellen"
        uitleg: "Zet je vorige klembord terug na het plakken."
        info: "Aan: Zegwerk plakt via het klembord en zet daarna terug wat je eerder gekopieerd had. Uit: de gedicteerde tekst blijft op het klembord staan, handig als een app traag plakt."
        KitSchakelaar {
            aan: algemeen.klembordHerstellen
            onGeschakeld: (a) => algemeen.zetKlembordHerstellen(a)
        }
    }

    KitSectieKop { tekst: "Opstarten" }
    Item {
        width: parent.width
        height: inlogKaart.height + 8
        KitKaart {
            id: inlogKaart
            KitRij {
                titel: "Start Zegwerk bij inloggen"
                uitleg: algemeen.inlogMelding
                minHoogte: 48
                KitSchakelaar {
                    aan: algemeen.inlogAan
                    onGeschakeld: (a) => algemeen.zetInloggen(a)
                }
            }
        }
    }

    KitSectieKop { tekst: "Updates" }
    KitKaart {
        KitRij {
            titel: "Automatisch updaten"
            uitleg: algemeen.versie
            minHoogte: 48
            KitPil {
                anchors.verticalCenter: parent.verticalCenter
                text: "Zoek nu"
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
