// A page that has no content yet; the title above it names it.
import QtQuick

Column {
    width: parent ? parent.width : 400
    spacing: 8
}
