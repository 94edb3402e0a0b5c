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
        MacSectieKop { tekst: "Sectiekop" }
        MacKaart {
            MacRij { titel: "Rij met uitleg"; uitleg: "Een ondertitel onder de titel"; info: "Uitleg"; MacToets { tekst: "⌃⌥D" } }
            MacRij { titel: "Rij zonder uitleg"; vet: false; MacSchakelaar { aan: true } }
            MacRij { titel: "Monospace"; uitleg: "nl.zegwerk.voorbeeld"; uitlegMono: true; MacSchakelaar { aan: false } }
        }
        MacUitleg { tekst: "Een gewone voetnoot onder een kaart." }
        MacUitleg { tekst: "Een sterke voetnoot."; sterk: true }
        MacInstelling {
            titel: "Instelling"
            uitleg: "Uitleg onder de kaart."
            info: "Meer uitleg"
            MacKeuze { namen: ["Licht", "Strak"]; huidig: 1 }
        }
        Row {
            spacing: 10
            MacPil { text: "Primair"; primair: true }
            MacPil { text: "Secundair" }
            MacPil { text: "Uit"; primair: true; enabled: false }
            MacKeuze { namen: ["Licht", "Strak"]; huidig: 0; enabled: false }
        }
        Row {
            spacing: 10
            MacGroenLabel { tekst: "Toegestaan" }
            MacRadio { aan: true }
            MacRadio { aan: false }
            MacToets { tekst: "Geen" }
        }
    }
}
