#!/usr/bin/python3
"""Stand-in portal backend for the tests: org.freedesktop.impl.portal.{GlobalShortcuts,RemoteDesktop}
behind the real xdg-desktop-portal frontend, on the test's private session bus.

It answers every request at once (no dialog), remembers what it was asked, and takes orders from the
test through nl.zegwerk.Proef: press and release a bound shortcut, bind no key (as KDE may until the
user chooses one), give a shortcut a key as the user would in the desktop's settings, and report what
happened as JSON.
"""
import json
import sys

import dbus
import dbus.lowlevel
import dbus.service

from proef_bus import draai

NAAM = "org.freedesktop.impl.portal.desktop.proef"
PAD = "/org/freedesktop/portal/desktop"
SNELTOETSEN = "org.freedesktop.impl.portal.GlobalShortcuts"
BEDIENING = "org.freedesktop.impl.portal.RemoteDesktop"
SESSIE = "org.freedesktop.impl.portal.Session"
EIGENSCHAPPEN = "org.freedesktop.DBus.Properties"

verslag = {"sneltoetsen": [], "apparaten": [], "starts": 0, "toetsen": [], "sessies": 0}


def gewoon(waarde):
    """D-Bus values to plain JSON values."""
    if isinstance(waarde, (dbus.Dictionary, dict)):
        return {str(k): gewoon(v) for k, v in waarde.items()}
    if isinstance(waarde, (dbus.Array, dbus.Struct, list, tuple)):
        return [gewoon(v) for v in waarde]
    if isinstance(waarde, dbus.Boolean):
        return bool(waarde)
    if isinstance(waarde, (dbus.String, dbus.ObjectPath, str)):
        return str(waarde)
    return int(waarde) if not isinstance(waarde, float) else float(waarde)


class Sessie(dbus.service.Object):
    def __init__(self, bus, pad, bij_sluiten):
        super().__init__(bus, pad)
        self.bij_sluiten = bij_sluiten

    @dbus.service.method(SESSIE, in_signature="", out_signature="")
    def Close(self):
        self.bij_sluiten()
        self.remove_from_connection()

    @dbus.service.signal(SESSIE, signature="")
    def Closed(self):
        pass


class Achterkant(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PAD)
        self.bus = bus
        self.sessies = {}
        self.snelsessie = None
        self.geen_toets = False

    def nieuwe_sessie(self, pad):
        verslag["sessies"] += 1
        self.sessies[str(pad)] = Sessie(self.bus, pad, lambda: self.sessies.pop(str(pad), None))

    # GlobalShortcuts
    @dbus.service.method(SNELTOETSEN, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, sessie, app_id, opties):
        self.nieuwe_sessie(sessie)
        self.snelsessie = sessie
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(SNELTOETSEN, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, sessie, sneltoetsen, ouder, opties):
        verslag["sneltoetsen"].append(gewoon(sneltoetsen))
        gebonden = []
        for ident, eigen in sneltoetsen:
            gewenst = str(eigen.get("preferred_trigger", ""))
            beschrijving = "" if self.geen_toets else (gewenst or "geen")
            gebonden.append(dbus.Struct((ident, dbus.Dictionary({
                "description": eigen.get("description", ""),
                "trigger_description": dbus.String(beschrijving),
            }, signature="sv")), signature="sa{sv}"))
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": dbus.Array(gebonden, signature="(sa{sv})")},
                                               signature="sv")

    @dbus.service.method(SNELTOETSEN, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, sessie):
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.signal(SNELTOETSEN, signature="osta{sv}")
    def Activated(self, sessie, ident, tijd, opties):
        pass

    @dbus.service.signal(SNELTOETSEN, signature="osta{sv}")
    def Deactivated(self, sessie, ident, tijd, opties):
        pass

    @dbus.service.signal(SNELTOETSEN, signature="oa(sa{sv})")
    def ShortcutsChanged(self, sessie, sneltoetsen):
        pass

    # RemoteDesktop
    @dbus.service.method(BEDIENING, in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectDevices(self, handle, sessie, app_id, opties):
        verslag["apparaten"].append(gewoon(opties))
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(BEDIENING, in_signature="oossa{sv}", out_signature="ua{sv}")
    def Start(self, handle, sessie, app_id, ouder, opties):
        verslag["starts"] += 1
        return dbus.UInt32(0), dbus.Dictionary({"devices": dbus.UInt32(1)}, signature="sv")

    @dbus.service.method(BEDIENING, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeycode(self, sessie, opties, code, stand):
        verslag["toetsen"].append([int(code), int(stand)])

    # Properties of both interfaces
    @dbus.service.method(EIGENSCHAPPEN, in_signature="ss", out_signature="v")
    def Get(self, interface, naam):
        return self.GetAll(interface)[naam]

    @dbus.service.method(EIGENSCHAPPEN, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface == BEDIENING:
            return dbus.Dictionary({"AvailableDeviceTypes": dbus.UInt32(1), "version": dbus.UInt32(1)},
                                   signature="sv")
        return dbus.Dictionary({"version": dbus.UInt32(1)}, signature="sv")

    def _message_cb(self, verbinding, boodschap):
        # Both interfaces have a CreateSession and dbus-python keys methods by name alone: the remote
        # desktop's one is answered here.
        if boodschap.get_interface() == BEDIENING and boodschap.get_member() == "CreateSession":
            self.nieuwe_sessie(boodschap.get_args_list()[1])
            antwoord = dbus.lowlevel.MethodReturnMessage(boodschap)
            antwoord.append(dbus.UInt32(0), dbus.Dictionary({}, signature="sv"), signature="ua{sv}")
            verbinding.send_message(antwoord)
            return
        super()._message_cb(verbinding, boodschap)

    # Orders from the test
    @dbus.service.method("nl.zegwerk.Proef", in_signature="s", out_signature="")
    def Druk(self, ident):
        self.Activated(self.snelsessie, ident, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))

    @dbus.service.method("nl.zegwerk.Proef", in_signature="s", out_signature="")
    def Los(self, ident):
        self.Deactivated(self.snelsessie, ident, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))

    @dbus.service.method("nl.zegwerk.Proef", in_signature="b", out_signature="")
    def ZetGeenToets(self, aan):
        self.geen_toets = bool(aan)

    @dbus.service.method("nl.zegwerk.Proef", in_signature="ss", out_signature="")
    def WijsToe(self, ident, toets):
        self.ShortcutsChanged(self.snelsessie, dbus.Array([dbus.Struct((ident, dbus.Dictionary({
            "trigger_description": dbus.String(toets)}, signature="sv")), signature="sa{sv}")],
            signature="(sa{sv})"))

    @dbus.service.method("nl.zegwerk.Proef", in_signature="", out_signature="s")
    def Verslag(self):
        return json.dumps(verslag)


if __name__ == "__main__":
    sys.exit(draai(NAAM, Achterkant))
