// The page container: the page scrolls below the fixed title; a page that does not scroll fills it.
// Each page opens at its top, and a control that the keyboard reaches is scrolled into view. Where the
// page goes under the title it fades out below a hairline, so no line shows cut in half.
import QtQuick
import QtQuick.Controls.Basic
import Zegwerk.Gezicht

Flickable {
    property alias bron: lader.source
    property bool scrollt: true
    // How far the page has gone under the title: this container's own scrolling, or that of a page
    // that scrolls itself.
    readonly property real geschoven: scrollt ? contentY
                                              : (lader.item && lader.item.contentY !== undefined ? lader.item.contentY : 0)

    id: pagina
    clip: true
    interactive: scrollt
    contentWidth: width
    contentHeight: scrollt ? lader.height + 28 : height
    boundsBehavior: Flickable.StopAtBounds
    onBronChanged: contentY = 0
    ScrollBar.vertical: ScrollBar {
        Accessible.name: vensterModel.titel
        policy: pagina.scrollt && pagina.contentHeight > pagina.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    Loader {
        id: lader
        x: 30
        width: pagina.width - 58
        height: pagina.scrollt ? (item ? item.implicitHeight : 0) : pagina.height - 28
    }
    FocusInBeeld {
        doel: pagina
        inhoud: lader
    }
    // Fixed at the top, over the page and clear of the scroll bar.
    Item {
        objectName: "schuifrand"
        parent: pagina
        z: 1
        width: pagina.width - 14
        height: vensterModel.schuifrandHoogte
        opacity: vensterModel.schuifrand(pagina.geschoven)
        visible: opacity > 0
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Huisstijl.basis }
                GradientStop { position: 1; color: Qt.rgba(Huisstijl.basis.r, Huisstijl.basis.g, Huisstijl.basis.b, 0) }
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: Huisstijl.scheiding
        }
    }
}
