// The general page: hold key and toggle shortcut, clean-up, spoken commands, noise suppression,
// consent, the indicator's look, clipboard restore, login and updates.
import QtQuick
import Zegwerk.Gezicht

Column {
    width: parent ? parent.width : 400
    spacing: 8
    Component.onCompleted: algemeen.geopend()

    MacSectieKop { tekst: "Sneltoetsen" }
    MacKaart {
        MacRij {
            titel: "Ingedrukt houden"
            info: "Houd de toets vast terwijl je praat en laat los om te plakken. Een korte tik of een combinatie met een andere toets (zoals Fn+pijltje of Option+E) start niets. Kies je Fn, zet dan bij Systeeminstellingen > Toetsenbord de optie Druk op 🌐-toets om op Doe niets."
            minHoogte: 44
            MacKeuze {
                namen: algemeen.houdToetsNamen
                huidig: algemeen.houdToets
                onGekozen: (i) => algemeen.kiesHoudToets(i)
            }
        }
        SneltoetsOpnemer {}
    }
    MacInstelling {
        titel: "Tekst opschonen"
        uitleg: "Leestekens, hoofdletters en eh's weg."
        info: "Aan: een klein taalmodel zet leestekens en hoofdletters goed, haalt eh en ehm weg en verbetert namen uit de woordenlijst. Uit: je krijgt precies wat de spraakherkenning hoorde."
        MacSchakelaar {
            objectName: "opschonenSchakelaar"
            aan: algemeen.opschonen
            onGeschakeld: (a) => algemeen.zetOpschonen(a)
        }
    }
    MacInstelling {
        titel: "Opschonen"
        uitleg: "Hoe ver je zinnen worden opgeschoond."
        info: "Licht: leestekens, hoofdletters, eh en ehm; je zinnen blijven zoals je ze zei. Strak (standaard): haalt ook valse starts, afgebroken halve zinnen en opvulwoorden als zeg maar, gewoon en eigenlijk weg. Zo wordt \"Dat moet wel... Ik wil eigenlijk gewoon niet dat ze een key invullen\": \"Ik wil niet dat ze een key invullen.\" Er wordt niets samengevat of toegevoegd. Stijl Letterlijk blijft altijd minimaal."
        MacKeuze {
            objectName: "niveauKeuze"
            enabled: algemeen.niveauKiesbaar
            namen: algemeen.niveauNamen
            huidig: algemeen.niveau
            onGekozen: (i) => algemeen.kiesNiveau(i)
        }
    }
    MacInstelling {
        titel: "Spraakopdrachten"
        uitleg: "Zeg nieuwe regel, komma of schrap dat."
        info: "Aan: zeg \"nieuwe regel\", \"nieuwe alinea\", \"komma\", \"punt\" of \"schrap dat\". Zeg ze los, met een korte pauze ervoor of erna; \"de nieuwe regel geldt\" blijft gewoon tekst. In stijl Letterlijk staan ze altijd uit."
        MacSchakelaar {
            aan: algemeen.spraakopdrachten
            onGeschakeld: (a) => algemeen.zetSpraakopdrachten(a)
        }
    }
    MacInstelling {
        titel: "Ruisonderdrukking"
        uitleg: "Zachter achtergrondgeluid, tv en andere stemmen."
        info: "Aan: de stemverwerking maakt achtergrondgeluid, tv en andere stemmen zachter. Klinkt de herkenning slechter, zet het dan uit."
        MacSchakelaar {
            aan: algemeen.ruisonderdrukking
            onGeschakeld: (a) => algemeen.zetRuisonderdrukking(a)
        }
    }

    MacSectieKop { tekst: "Privacy" }
    MacKaart {
        MacRij {
            titel: "Toestemming spraakdienst"
            minHoogte: 48
            Text {
                objectName: "toestemmingStand"
                anchors.verticalCenter: parent.verticalCenter
                text: algemeen.heeftToestemming ? algemeen.toestemmingDatum : "Niet gegeven"
                font.family: Huisstijl.lettertype
                font.pointSize: (13.5) * 0.75
                color: Huisstijl.tekstZacht
            }
            MacPil {
                primair: true
                text: algemeen.heeftToestemming ? "Trek toestemming in" : "Bekijk en geef toestemming"
                onClicked: algemeen.heeftToestemming ? algemeen.trekToestemmingIn() : algemeen.geefToestemming()
            }
        }
    }
    MacUitleg {
        objectName: "voetnoot"
        tekst: algemeen.voetnoot
        bottomPadding: 8
    }

    MacSectieKop { tekst: "Weergave" }
    Item {
        width: parent.width
        height: weergaveKaart.height + 8
        MacKaart {
            id: weergaveKaart
            MacRij {
                titel: "Opname-indicator"
                minHoogte: 48
                MacKeuze {
                    namen: algemeen.weergaveNamen
                    huidig: algemeen.weergave
                    onGekozen: (i) => algemeen.kiesWeergave(i)
                }
            }
        }
    }

    MacSectieKop { tekst: "Plakken" }
    MacInstelling {
        titel: "Klembord na plakken herstellen"
        uitleg: "Zet je vorige klembord terug na het plakken."
        info: "Aan: Zegwerk plakt via het klembord en zet daarna terug wat je eerder gekopieerd had. Uit: de gedicteerde tekst blijft op het klembord staan, handig als een app traag plakt."
        MacSchakelaar {
            aan: algemeen.klembordHerstellen
            onGeschakeld: (a) => algemeen.zetKlembordHerstellen(a)
        }
    }

    MacSectieKop { tekst: "Opstarten" }
    Item {
        width: parent.width
        height: inlogKaart.height + 8
        MacKaart {
            id: inlogKaart
            MacRij {
                titel: "Start Zegwerk bij inloggen"
                uitleg: algemeen.inlogMelding
                minHoogte: 48
                MacSchakelaar {
                    aan: algemeen.inlogAan
                    onGeschakeld: (a) => algemeen.zetInloggen(a)
                }
            }
        }
    }

    MacSectieKop { tekst: "Updates" }
    MacKaart {
        MacRij {
            titel: "Automatisch updaten"
            uitleg: algemeen.versie
            minHoogte: 48
            MacPil {
                anchors.verticalCenter: parent.verticalCenter
                text: "Zoek nu"
                enabled: algemeen.kanZoeken
                onClicked: algemeen.zoekNu()
            }
            MacSchakelaar {
                anchors.verticalCenter: parent.verticalCenter
                aan: algemeen.automatischZoeken
                onGeschakeld: (a) => algemeen.zetAutomatischZoeken(a)
            }
        }
    }
}
