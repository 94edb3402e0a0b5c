// A section heading; it sits 2 closer to the card below than the page's spacing. A screen reader
// reads it as a heading.
import QtQuick
import Zegwerk.Gezicht

Text {
    property alias tekst: kop.text
    id: kop
    leftPadding: 4
    bottomPadding: -2
    font.family: Huisstijl.lettertype
    font.weight: Huisstijl.gewicht(3)
    font.pointSize: Huisstijl.punten(12.5)
    color: Huisstijl.tekstZacht
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
