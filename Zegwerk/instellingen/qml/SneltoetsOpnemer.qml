// The toggle-shortcut row: the stored combination, "Opnemen" to record a new one, "Wis" to remove it.
import QtQuick
import Zegwerk.Gezicht

KitRij {
    titel: opnemer.t("Sneltoets aan/uit")
    uitleg: opnemer.hint
    info: opnemer.t("Eenmaal drukken start het dictaat, nog eens drukken stopt en plakt. Gebruik Ctrl, Alt of Super, bijvoorbeeld Ctrl+Alt+D. Esc annuleert.")
    minHoogte: 44

    Row {
        spacing: 6
        Text {
            visible: opnemer.neemtOp
            anchors.verticalCenter: parent.verticalCenter
            text: opnemer.t("Druk de combinatie in...")
            font.family: Huisstijl.lettertype
            font.pointSize: Huisstijl.punten(13)
            color: Huisstijl.tekstZacht
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
        KitToets {
            objectName: "sneltoetsKap"
            visible: !opnemer.neemtOp
            anchors.verticalCenter: parent.verticalCenter
            tekst: opnemer.toets
            naam: opnemer.kapNaam
        }
        // While recording the window's key presses go to the recorder (Esc cancels), so these can
        // keep the keyboard focus.
        KitPil {
            id: opnemen
            objectName: "opnemenKnop"
            primair: true
            text: opnemer.neemtOp ? opnemer.t("Annuleer") : opnemer.t("Opnemen")
            onClicked: opnemer.wissel()
        }
        KitPil {
            visible: opnemer.heeftCombinatie && !opnemer.neemtOp
            text: opnemer.t("Wis")
            onClicked: {
                // The button goes away with the combination: the focus stays in the row.
                const metToetsenbord = activeFocus
                opnemer.wis()
                if (metToetsenbord) opnemen.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
}
