// The floating bar: a dark capsule at the panel's bottom edge with the waveform inside.
import QtQuick

Item {
    id: balk
    required property QtObject balkModel

    Accessible.role: Accessible.Button
    Accessible.name: balk.balkModel.naam
    Accessible.description: balk.balkModel.hulpTekst

    MouseArea {
        id: muis
        anchors.fill: parent
        hoverEnabled: true
        onClicked: balk.balkModel.tik()
        onContainsMouseChanged: balk.balkModel.zetHover(containsMouse)
    }
    Timer {
        interval: 800
        running: muis.containsMouse
        onTriggered: {
            const p = balk.mapToGlobal(muis.mouseX, muis.mouseY)
            balk.balkModel.toonHulp(p.x, p.y + 16)
        }
    }

    Item {
        id: capsule
        objectName: "capsule"
        width: balk.balkModel.capsuleBreedte
        height: balk.balkModel.capsuleHoogte
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: "black"
        }
        Item {
            anchors.fill: parent
            clip: true
            GolfView {
                anchors.centerIn: parent
                width: 140
                height: 30
                opacity: balk.balkModel.golfDekking
                golfModel: balk.balkModel.golf
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, balk.balkModel.helderheid)
            Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: balk.balkModel.randKleur
            Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
        }
    }
}
