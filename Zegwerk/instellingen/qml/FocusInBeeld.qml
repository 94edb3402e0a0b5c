// Keeps the focused control of a scrolling page in view: when the keyboard moves the focus to a control
// that lies (partly) outside the visible part, the page scrolls just far enough to show it.
import QtQuick

Item {
    // The scrolling page, and the item its controls sit in.
    required property Flickable doel
    required property Item inhoud
    readonly property Item focusItem: Window.activeFocusItem

    onFocusItemChanged: {
        let i = focusItem
        while (i && i !== inhoud) i = i.parent
        if (!i) return
        const p = focusItem.mapToItem(doel.contentItem, 0, 0)
        doel.contentY = vensterModel.scrollVoor(doel.contentY, doel.height, doel.contentHeight, p.y,
                                                p.y + focusItem.height)
    }
}
