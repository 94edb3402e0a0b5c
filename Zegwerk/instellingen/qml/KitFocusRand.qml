// The keyboard focus ring: drawn around its parent (inside it with a negative `afstand`) in the house
// style's focus colour, so the control that a key press will reach is always visible.
import QtQuick
import Zegwerk.Gezicht

Rectangle {
    property bool toon: false
    property real straal: 0
    property real afstand: 3
    objectName: "focusRand"
    anchors.fill: parent
    anchors.margins: -afstand
    radius: Math.max(0, straal + afstand)
    color: "transparent"
    border.width: 2
    border.color: Huisstijl.focus
    visible: toon
}
