// A small busy spinner: a ring of dots that fade around it, in a colour given by its place (the label
// colour on a pill), so it shows in both looks.
import QtQuick

Item {
    property color kleur
    property bool draait: visible

    id: draaier
    implicitWidth: 14
    implicitHeight: 14
    Accessible.role: Accessible.Animation
    Accessible.ignored: !visible

    Item {
        id: ring
        anchors.fill: parent
        Repeater {
            model: 8
            Rectangle {
                required property int index
                readonly property real hoek: index * Math.PI / 4
                width: 3
                height: 3
                radius: 1.5
                color: draaier.kleur
                opacity: (index + 1) / 8
                x: ring.width / 2 + Math.cos(hoek) * (ring.width / 2 - 1.5) - 1.5
                y: ring.height / 2 + Math.sin(hoek) * (ring.height / 2 - 1.5) - 1.5
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: draaier.draait
        }
    }
}
