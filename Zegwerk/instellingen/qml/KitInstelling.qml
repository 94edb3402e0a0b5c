// One setting in a card of its own, its explanation under the card.
import QtQuick
import Zegwerk.Gezicht

Column {
    id: instelling
    property string titel
    property string uitleg
    property string info
    default property alias rechts: rij.rechts

    width: parent ? parent.width : 400
    spacing: 8
    bottomPadding: 8
    KitKaart {
        KitRij {
            id: rij
            titel: instelling.titel
            info: instelling.info
            minHoogte: 48
        }
    }
    KitUitleg { tekst: instelling.uitleg }
}
