// The waveform: the model's values drawn by the shader, or the painted capsule where the shader cannot
// run (the software renderer, a failed shader).
import QtQuick
import Zegwerk.Gezicht

Item {
    id: vak
    required property QtObject golfModel

    // The window this view is in; the attached property follows when it moves to another.
    readonly property var eigenVenster: Window.window

    function meldPijplijn() {
        if (!vak.eigenVenster)
            return
        // The shader was compiled with the build, so a GPU scene graph can run it; a failure to load it
        // shows as an error status later and moves the view to the fallback then.
        if (GraphicsInfo.api === GraphicsInfo.Software || gpu.status === ShaderEffect.Error)
            vak.golfModel.pijplijnKlaar(false)
        else if (GraphicsInfo.api !== GraphicsInfo.Unknown)
            vak.golfModel.pijplijnKlaar(true)
    }
    function meldVenster() {
        vak.golfModel.zetInVenster(!!vak.eigenVenster && vak.visible)
    }
    onEigenVensterChanged: { meldVenster(); meldPijplijn() }
    onVisibleChanged: meldVenster()
    GraphicsInfo.onApiChanged: meldPijplijn()
    Component.onCompleted: { meldVenster(); meldPijplijn() }
    Component.onDestruction: vak.golfModel.zetInVenster(false)

    ShaderEffect {
        id: gpu
        anchors.fill: parent
        visible: !vak.golfModel.terugval
        blending: true
        property point maat: Qt.point(width, height)
        property real tijd: vak.golfModel.tijd
        property real niveau: vak.golfModel.niveau
        property real licht: vak.golfModel.licht
        property real lijn: vak.golfModel.lijn
        property vector4d c0: vak.golfModel.c0
        property vector4d c1: vak.golfModel.c1
        property vector4d c2: vak.golfModel.c2
        property vector4d c3: vak.golfModel.c3
        fragmentShader: "qrc:/zegwerk/gezicht/shaders/golf.frag.qsb"
        onStatusChanged: vak.meldPijplijn()
    }

    // The painted capsule: its pictures made once per height, its height and opacity from the model.
    GolfTerugval {
        anchors.fill: parent
        visible: vak.golfModel.terugval
        golfModel: vak.golfModel
    }
}
