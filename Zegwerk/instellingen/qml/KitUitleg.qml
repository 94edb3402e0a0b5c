// A footnote under a card; a screen reader reads it as text.
import QtQuick
import Zegwerk.Gezicht

Text {
    property alias tekst: uitleg.text
    property bool sterk: false
    id: uitleg
    width: parent ? parent.width : implicitWidth
    leftPadding: 4
    rightPadding: 4
    wrapMode: Text.WordWrap
    font.family: Huisstijl.lettertype
    font.weight: Huisstijl.gewicht(sterk ? 1 : 0)
    font.pointSize: Huisstijl.punten(12)
    color: sterk ? Huisstijl.tekst : Huisstijl.tekstZacht
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !visible || text.length === 0
}
