// The page container: the page scrolls below the fixed title; a page that does not scroll fills it.
// Each page opens at its top, and a control that the keyboard reaches is scrolled into view.
import QtQuick
import QtQuick.Controls.Basic

Flickable {
    property alias bron: lader.source
    property bool scrollt: true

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
}
