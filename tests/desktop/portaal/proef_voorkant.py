#!/usr/bin/python3
"""Stand-in for the portal frontend's newer interfaces, on the test's private session bus: the remote
desktop with restore tokens (persist_mode, restore_token) and the session's clipboard. Debian 12's
xdg-desktop-portal (1.16) has neither, so these are tested against this stand-in of its interface.

The "user" agrees at once unless told to refuse; a restore token handed out before is spent on use and
saves the dialog. A program "copies" and a target "pastes" on the test's orders (nl.zegwerk.Proef); with
`ZetDoelPlakt` the target fetches the clipboard by itself when Control+V arrives. Each key sent is also
announced (signal `Toets`), so a test can hand it on to a real compositor.

  proef_voorkant.py [--laat SECONDEN] [--traag-eerste SECONDEN]
    --laat           takes its bus name only that long after it started (a portal slow to come up)
    --traag-eerste   answers its first question about its properties only after that long
"""
import argparse
import time
import json
import os
import sys

import dbus
import dbus.service
from gi.repository import GLib

from proef_bus import draai

NAAM = "org.freedesktop.portal.Desktop"
PAD = "/org/freedesktop/portal/desktop"
BEDIENING = "org.freedesktop.portal.RemoteDesktop"
KLEMBORD = "org.freedesktop.portal.Clipboard"
PROEF = "nl.zegwerk.Proef"

verslag = {"dialogen": 0, "tokens_gezien": [], "toetsen": [], "geplakt": [], "aanbod": [],
           "schrijven_klaar": [], "klembord_gevraagd": 0}


class Verzoek(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, resultaten):
        pass


class Sessie(dbus.service.Object):
    def __init__(self, bus, pad, voorkant):
        super().__init__(bus, pad)
        self.voorkant = voorkant
        self.pad = pad
        self.opties = {}
        self.klembord = False
        self.gestart = False

    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        self.voorkant.sessies.pop(self.pad, None)
        self.remove_from_connection()

    @dbus.service.signal("org.freedesktop.portal.Session", signature="a{sv}")
    def Closed(self, details):
        pass


def leeg():
    return dbus.Dictionary({}, signature="sv")


class Voorkant(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PAD)
        self.bus = bus
        self.sessies = {}
        self.geldig = set()
        self.uitgegeven = 0
        self.weigeren = False
        self.tokens = True        # hands out restore tokens; Plasma 5.27 and GNOME 43 do not
        self.doel_plakt = False
        self.ctrl = False
        self.andere = {}          # what another program offers, type to bytes
        self.eigenaar = None      # session path that owns the clipboard, or None for another program
        self.serie = 0
        self.lopend = {}          # serial to mime type
        self.traag_eerste = 0.0

    def antwoord(self, afzender, opties, code, resultaten):
        token = str(opties.get("handle_token", "t%d" % self.serie))
        pad = "/org/freedesktop/portal/desktop/request/%s/%s" % (afzender[1:].replace(".", "_"), token)
        verzoek = Verzoek(self.bus, pad)

        def stuur():
            verzoek.Response(dbus.UInt32(code), dbus.Dictionary(resultaten, signature="sv"))
            verzoek.remove_from_connection()
            return False

        GLib.idle_add(stuur)
        return dbus.ObjectPath(pad)

    # RemoteDesktop
    @dbus.service.method(BEDIENING, in_signature="a{sv}", out_signature="o", sender_keyword="afzender")
    def CreateSession(self, opties, afzender=None):
        pad = "/org/freedesktop/portal/desktop/session/%s/%s" % (
            afzender[1:].replace(".", "_"), str(opties["session_handle_token"]))
        self.sessies[pad] = Sessie(self.bus, pad, self)
        return self.antwoord(afzender, opties, 0, {"session_handle": dbus.String(pad)})

    @dbus.service.method(BEDIENING, in_signature="oa{sv}", out_signature="o", sender_keyword="afzender")
    def SelectDevices(self, sessie, opties, afzender=None):
        s = self.sessies[str(sessie)]
        s.opties = dict(opties)
        verslag["tokens_gezien"].append(str(opties["restore_token"]) if "restore_token" in opties else None)
        return self.antwoord(afzender, opties, 0, {})

    @dbus.service.method(BEDIENING, in_signature="osa{sv}", out_signature="o", sender_keyword="afzender")
    def Start(self, sessie, ouder, opties, afzender=None):
        s = self.sessies[str(sessie)]
        token = str(s.opties.get("restore_token", ""))
        if token in self.geldig:
            self.geldig.discard(token)
        else:
            verslag["dialogen"] += 1
            if self.weigeren:
                return self.antwoord(afzender, opties, 1, {})
        resultaten = {"devices": dbus.UInt32(1), "clipboard_enabled": dbus.Boolean(s.klembord)}
        if self.tokens and int(s.opties.get("persist_mode", 0)):
            self.uitgegeven += 1
            nieuw = "herstel-%d" % self.uitgegeven
            self.geldig.add(nieuw)
            resultaten["restore_token"] = dbus.String(nieuw)
        s.gestart = True
        return self.antwoord(afzender, opties, 0, resultaten)

    @dbus.service.method(BEDIENING, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeycode(self, sessie, opties, code, stand):
        if not self.sessies[str(sessie)].gestart:
            raise dbus.exceptions.DBusException("sessie niet gestart",
                                                name="org.freedesktop.DBus.Error.AccessDenied")
        verslag["toetsen"].append([int(code), int(stand)])
        self.Toets(code, stand)
        if code == 29:
            self.ctrl = bool(stand)
        if code == 47 and stand == 1 and self.ctrl and self.doel_plakt:
            self.Plak("text/plain;charset=utf-8")

    # Clipboard
    @dbus.service.method(KLEMBORD, in_signature="oa{sv}", out_signature="")
    def RequestClipboard(self, sessie, opties):
        verslag["klembord_gevraagd"] += 1
        self.sessies[str(sessie)].klembord = True

    @dbus.service.method(KLEMBORD, in_signature="oa{sv}", out_signature="")
    def SetSelection(self, sessie, opties):
        soorten = [str(s) for s in opties.get("mime_types", [])]
        verslag["aanbod"].append(soorten)
        self.eigenaar = str(sessie)
        self.SelectionOwnerChanged(sessie, dbus.Dictionary({
            "mime_types": dbus.Array(soorten, signature="s"),
            "session_is_owner": dbus.Boolean(True)}, signature="sv"))

    @dbus.service.method(KLEMBORD, in_signature="ou", out_signature="h")
    def SelectionWrite(self, sessie, serie):
        soort = self.lopend.pop(int(serie))
        lees, schrijf = os.pipe()
        stukken = []

        def lezen(fd, voorwaarde):
            data = os.read(fd, 65536)
            if data:
                stukken.append(data)
                return True
            os.close(fd)
            verslag["geplakt"].append([soort, b"".join(stukken).decode("utf-8", "replace")])
            return False

        GLib.io_add_watch(lees, GLib.IO_IN | GLib.IO_HUP, lezen)
        fd = dbus.types.UnixFd(schrijf)
        os.close(schrijf)
        return fd

    @dbus.service.method(KLEMBORD, in_signature="oub", out_signature="")
    def SelectionWriteDone(self, sessie, serie, gelukt):
        verslag["schrijven_klaar"].append([int(serie), bool(gelukt)])

    @dbus.service.method(KLEMBORD, in_signature="os", out_signature="h")
    def SelectionRead(self, sessie, soort):
        if self.eigenaar is not None or str(soort) not in self.andere:
            raise dbus.exceptions.DBusException("geen gegevens", name="org.freedesktop.DBus.Error.Failed")
        lees, schrijf = os.pipe()
        os.write(schrijf, self.andere[str(soort)].encode("utf-8"))
        os.close(schrijf)
        fd = dbus.types.UnixFd(lees)
        os.close(lees)
        return fd

    @dbus.service.signal(KLEMBORD, signature="oa{sv}")
    def SelectionOwnerChanged(self, sessie, opties):
        pass

    @dbus.service.signal(KLEMBORD, signature="osu")
    def SelectionTransfer(self, sessie, soort, serie):
        pass

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, naam):
        if self.traag_eerste:
            time.sleep(self.traag_eerste)
            self.traag_eerste = 0
        return self.GetAll(interface)[naam]

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface == BEDIENING:
            return dbus.Dictionary({"AvailableDeviceTypes": dbus.UInt32(1), "version": dbus.UInt32(2)},
                                   signature="sv")
        return dbus.Dictionary({"version": dbus.UInt32(1)}, signature="sv")

    # Orders from the test
    @dbus.service.method(PROEF, in_signature="a{sv}", out_signature="")
    def Kopieer(self, items):
        self.andere = {str(k): str(v) for k, v in items.items()}
        self.eigenaar = None
        for pad, s in self.sessies.items():
            if s.klembord and s.gestart:
                self.SelectionOwnerChanged(dbus.ObjectPath(pad), dbus.Dictionary({
                    "mime_types": dbus.Array(list(self.andere), signature="s"),
                    "session_is_owner": dbus.Boolean(False)}, signature="sv"))

    @dbus.service.method(PROEF, in_signature="s", out_signature="")
    def Plak(self, soort):
        if self.eigenaar is None:
            verslag["geplakt"].append([str(soort), self.andere.get(str(soort), "")])
            return
        self.serie += 1
        self.lopend[self.serie] = str(soort)
        self.SelectionTransfer(dbus.ObjectPath(self.eigenaar), soort, dbus.UInt32(self.serie))

    @dbus.service.method(PROEF, in_signature="b", out_signature="")
    def ZetWeigeren(self, aan):
        self.weigeren = bool(aan)

    @dbus.service.method(PROEF, in_signature="b", out_signature="")
    def ZetTokens(self, aan):
        self.tokens = bool(aan)

    @dbus.service.method(PROEF, in_signature="b", out_signature="")
    def ZetDoelPlakt(self, aan):
        self.doel_plakt = bool(aan)

    @dbus.service.method(PROEF, in_signature="", out_signature="")
    def SluitAlles(self):
        for pad, s in list(self.sessies.items()):
            s.Closed(leeg())
            s.remove_from_connection()
        self.sessies.clear()

    @dbus.service.method(PROEF, in_signature="", out_signature="s")
    def Verslag(self):
        return json.dumps(verslag)

    @dbus.service.signal(PROEF, signature="iu")
    def Toets(self, code, stand):
        pass


if __name__ == "__main__":
    opties = argparse.ArgumentParser()
    opties.add_argument("--laat", type=float, default=0.0)
    opties.add_argument("--traag-eerste", type=float, default=0.0)
    args = opties.parse_args()

    def maak(bus):
        voorkant = Voorkant(bus)
        voorkant.traag_eerste = args.traag_eerste
        return voorkant

    sys.exit(draai(NAAM, maak, args.laat))
