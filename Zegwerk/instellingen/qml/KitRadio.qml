// The round check mark: filled with a check when on, an empty ring when off.
import QtQuick
import Zegwerk.Gezicht

Rectangle {
    property bool aan: false
    width: 18
    height: 18
    radius: 9
    color: aan ? Huisstijl.tekst : "transparent"
    border.width: aan ? 0 : 1.5
    border.color: Huisstijl.gedempt
    Image {
        visible: parent.aan
        anchors.centerIn: parent
        width: 10
        height: 10
        sourceSize: Qt.size(20, 20)
        source: Huisstijl.ikoon("checkmark", Huisstijl.basis)
    }
}
