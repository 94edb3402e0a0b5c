// Every component of the settings kit on one sheet, for looking at both looks side by side.
import QtQuick
import Zegwerk.Gezicht

Rectangle {
    width: 520
    height: kolom.implicitHeight + 40
    color: Huisstijl.basis
    Column {
        id: kolom
        x: 20
        y: 20
        width: 480
        spacing: 8
        KitSectieKop { tekst: "Sectiekop" }
        KitKaart {
            KitRij { titel: "Rij met uitleg"; uitleg: "Een ondertitel onder de titel"; info: "Uitleg"; KitToets { tekst: "Ctrl+Alt+D" } }
            KitRij { titel: "Rij zonder uitleg"; vet: false; KitSchakelaar { aan: true } }
            KitRij { titel: "Monospace"; uitleg: "nl.zegwerk.voorbeeld"; uitlegMono: true; KitSchakelaar { aan: false } }
        }
        KitUitleg { tekst: "Een gewone voetnoot onder een kaart." }
        KitUitleg { tekst: "Een sterke voetnoot."; sterk: true }
        KitInstelling {
            titel: "Instelling"
            uitleg: "Uitleg onder de kaart."
            info: "Meer uitleg"
            KitKeuze { namen: ["Licht", "Strak"]; huidig: 1 }
        }
        Row {
            spacing: 10
            KitPil { text: "Primair"; primair: true }
            KitPil { text: "Secundair" }
            KitPil { text: "Uit"; primair: true; enabled: false }
            KitPil { text: "Bezig"; primair: true; enabled: false; bezig: true }
            KitPil { text: "Uit"; enabled: false }
            KitKeuze { namen: ["Licht", "Strak"]; huidig: 0; enabled: false }
        }
        Row {
            spacing: 10
            KitGroenLabel { tekst: "Toegestaan" }
            KitRadio { aan: true }
            KitRadio { aan: false }
            KitToets { tekst: "Geen" }
        }
    }
}
