// The recording indicator: the message capsule, nothing, or the status capsule with the waveform, the
// status line and the edge glow, as the model chooses.
import QtQuick
import Zegwerk.Gezicht

Item {
    id: indicator
    required property QtObject indicatorModel
    readonly property QtObject m: indicator.indicatorModel

    // Message capsule.
    Item {
        objectName: "meldingCapsule"
        visible: indicator.m.inhoud === "melding"
        anchors.centerIn: parent
        width: Math.min(rij.implicitWidth + 36, indicator.width)
        height: 48
        Rectangle {
            // The shadow: black at a quarter, two pixels down.
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -2
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.25)
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: indicator.m.achtergrond
        }
        Row {
            id: rij
            anchors.centerIn: parent
            spacing: 10
            Image {
                anchors.verticalCenter: parent.verticalCenter
                sourceSize: Qt.size(18, 18)
                source: indicator.m.meldingFout ? Huisstijl.ikoon("exclamationmark.triangle.fill", "#ff3b30")
                                                : Huisstijl.ikoon("doc.on.clipboard", indicator.m.hint)
            }
            Text {
                objectName: "meldingTekst"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, indicator.width - 36 - 28)
                text: indicator.m.meldingTekst
                textFormat: Text.PlainText
                color: indicator.m.toetsTekst
                font.pixelSize: 16
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    // Status capsule.
    Item {
        objectName: "statusCapsule"
        visible: indicator.m.inhoud === "status"
        anchors.centerIn: parent
        width: 200 + 8 + 120 + 2 * 14
        height: 52
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -2
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.25)
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: indicator.m.achtergrond
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            GolfView {
                width: 200
                height: 44
                golfModel: indicator.m.golf
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: 120
                horizontalAlignment: Text.AlignLeft
                text: indicator.m.statusTekst
                textFormat: Text.PlainText
                color: indicator.m.hint
                font.pixelSize: 12
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
        }
        // The edge glow: two pictures made once per size, their opacities per tick.
        Item {
            id: gloed
            objectName: "gloed"
            anchors.fill: parent
            readonly property QtObject g: indicator.m.gloed
            opacity: g.aan ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 400 } }
            function legUit() { g.legUit(width, height, Screen.devicePixelRatio) }
            onWidthChanged: legUit()
            onHeightChanged: legUit()
            Component.onCompleted: legUit()
            Image {
                anchors.fill: parent
                source: gloed.g.ringBron
                opacity: gloed.g.gloedDekking
            }
            Image {
                anchors.fill: parent
                source: gloed.g.lijnBron
                opacity: gloed.g.lijnDekking
            }
        }
    }
}
