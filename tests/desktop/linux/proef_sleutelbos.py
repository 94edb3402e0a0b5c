#!/usr/bin/python3
"""Stand-in Secret Service (org.freedesktop.secrets) for the key store's tests, on the test's private
session bus. It holds one item with the attributes service and account given on the command line and the
secret read from the first line of stdin, and behaves as the mode says:

  open             the item is unlocked
  leeg             no item at all
  afgewezen        the item is locked; its unlock prompt is dismissed (as the user's Cancel)
  ontgrendeld      the item is locked; its unlock prompt completes and unlocks it
  blijft-dicht     the item is locked; its unlock prompt completes "not dismissed" and leaves it locked,
                   and reading its secret answers IsLocked
  stil             the item is locked; its unlock prompt is never answered
  weg              the item is locked; the service leaves the bus once its prompt is shown
  dicht-bij-lezen  the search finds the item unlocked, but reading its secret answers IsLocked
  geen-tekst       the item is unlocked; its secret ends in a byte that is not UTF-8
  hangt            every method call is taken and never answered; the properties are read as usual
  hangt-alles      as hangt, and reading the properties hangs too

A prompt is answered after the milliseconds of the optional fourth argument (50 by default), as a user
typing. A prompt dismissed over the bus while it is shown takes the service down, as gnome-keyring 42
aborts then.

Prints "klaar" once it holds its name, then the name of every method called on it (never an argument).
"""
import os
import sys

import dbus
import dbus.service
from gi.repository import GLib

from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "portaal"))
from proef_bus import draai  # noqa: E402

NAAM = "org.freedesktop.secrets"
PAD = "/org/freedesktop/secrets"
DIENST = "org.freedesktop.Secret.Service"
ITEM = "org.freedesktop.Secret.Item"
PROMPT = "org.freedesktop.Secret.Prompt"
EIGENSCHAPPEN = "org.freedesktop.DBus.Properties"
VERZAMELING = PAD + "/collection/login"
ITEMPAD = VERZAMELING + "/1"

modus, dienst_naam, account = sys.argv[1], sys.argv[2], sys.argv[3]
bedenktijd = int(sys.argv[4]) if len(sys.argv) > 4 else 50
geheim = sys.stdin.readline().rstrip("\n").encode() + (b"\xff" if modus == "geen-tekst" else b"")
hangt = modus in ("hangt", "hangt-alles")
staat = {"op_slot": modus in ("afgewezen", "ontgrendeld", "blijft-dicht", "stil", "weg"), "sessies": 0,
         "prompts": 0}


def meld(wat):
    print(wat, flush=True)


def nooit(*_):
    """A call that is taken and never answered."""


class Prompt(dbus.service.Object):
    def __init__(self, bus, pad):
        super().__init__(bus, pad)
        self.klaar = False

    def voltooi(self, afgewezen, resultaat):
        if self.klaar:
            return
        self.klaar = True
        self.Completed(afgewezen, resultaat)

    @dbus.service.method(PROMPT, in_signature="s", out_signature="")
    def Prompt(self, venster):
        meld("Prompt")
        if modus == "afgewezen":
            GLib.timeout_add(bedenktijd,
                             lambda: self.voltooi(True, dbus.Array([], signature="o", variant_level=1)))
        elif modus in ("ontgrendeld", "blijft-dicht"):
            def open_():
                staat["op_slot"] = modus == "blijft-dicht"
                self.voltooi(False, dbus.Array([dbus.ObjectPath(ITEMPAD)], signature="o", variant_level=1))
            GLib.timeout_add(bedenktijd, open_)
        elif modus == "weg":
            # Gone at once, as a keyring that is killed: no Completed, no answer to what comes after.
            GLib.timeout_add(100, lambda: os._exit(0))

    @dbus.service.method(PROMPT, in_signature="", out_signature="")
    def Dismiss(self):
        meld("Dismiss")
        if not self.klaar:
            os._exit(134)

    @dbus.service.signal(PROMPT, signature="bv")
    def Completed(self, afgewezen, resultaat):
        pass


class Dienst(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PAD)
        self.bus = bus
        self.item = Item(bus)

    def treft(self, attributen):
        eigen = {"service": dienst_naam, "account": account}
        return modus != "leeg" and all(eigen.get(str(k)) == str(v) for k, v in attributen.items())

    @dbus.service.method(EIGENSCHAPPEN, in_signature="ss", out_signature="v",
                         async_callbacks=("klaar", "fout"))
    def Get(self, interface, naam, klaar, fout):
        if modus == "hangt-alles":
            return
        klaar(self.eigenschappen(interface)[naam])

    @dbus.service.method(EIGENSCHAPPEN, in_signature="s", out_signature="a{sv}",
                         async_callbacks=("klaar", "fout"))
    def GetAll(self, interface, klaar, fout):
        meld("GetAll")
        if modus == "hangt-alles":
            return
        klaar(self.eigenschappen(interface))

    def eigenschappen(self, interface):
        if interface != DIENST:
            return dbus.Dictionary({}, signature="sv")
        return dbus.Dictionary({"Collections": dbus.Array([dbus.ObjectPath(VERZAMELING)], signature="o")},
                               signature="sv")

    @dbus.service.method(DIENST, in_signature="sv", out_signature="vo", async_callbacks=("klaar", "fout"))
    def OpenSession(self, algoritme, invoer, klaar, fout):
        meld("OpenSession")
        if hangt:
            return
        if algoritme != "plain":
            fout(dbus.exceptions.DBusException("plain only", name="org.freedesktop.DBus.Error.NotSupported"))
            return
        staat["sessies"] += 1
        klaar(dbus.String("", variant_level=1), dbus.ObjectPath(f"{PAD}/session/s{staat['sessies']}"))

    @dbus.service.method(DIENST, in_signature="a{ss}", out_signature="aoao", async_callbacks=("klaar", "fout"))
    def SearchItems(self, attributen, klaar, fout):
        meld("SearchItems")
        if hangt:
            return
        gevonden = [dbus.ObjectPath(ITEMPAD)] if self.treft(attributen) else []
        leeg = dbus.Array([], signature="o")
        if staat["op_slot"]:
            klaar(leeg, dbus.Array(gevonden, signature="o"))
        else:
            klaar(dbus.Array(gevonden, signature="o"), leeg)

    @dbus.service.method(DIENST, in_signature="ao", out_signature="aoo", async_callbacks=("klaar", "fout"))
    def Unlock(self, paden, klaar, fout):
        meld("Unlock")
        if hangt:
            return
        if not staat["op_slot"]:
            klaar(dbus.Array(paden, signature="o"), dbus.ObjectPath("/"))
            return
        staat["prompts"] += 1
        pad = f"{PAD}/prompt/p{staat['prompts']}"
        Prompt(self.bus, pad)
        klaar(dbus.Array([], signature="o"), dbus.ObjectPath(pad))

    @dbus.service.method(DIENST, in_signature="aoo", out_signature="a{o(oayays)}",
                         async_callbacks=("klaar", "fout"))
    def GetSecrets(self, paden, sessie, klaar, fout):
        meld("GetSecrets")
        if hangt:
            return
        uit = {}
        for pad in paden:
            if str(pad) != ITEMPAD or modus == "leeg":
                continue
            if modus == "dicht-bij-lezen" or (modus == "blijft-dicht" and staat["op_slot"]):
                fout(dbus.exceptions.DBusException("locked", name="org.freedesktop.Secret.Error.IsLocked"))
                return
            if not staat["op_slot"]:
                uit[pad] = self.item.geheim(sessie)
        klaar(dbus.Dictionary(uit, signature="o(oayays)"))


class Item(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, ITEMPAD)

    def geheim(self, sessie):
        return dbus.Struct((dbus.ObjectPath(sessie), dbus.ByteArray(b""), dbus.ByteArray(geheim),
                            dbus.String("text/plain")), signature="oayays")

    @dbus.service.method(ITEM, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, sessie):
        meld("GetSecret")
        if staat["op_slot"]:
            raise dbus.exceptions.DBusException("locked", name="org.freedesktop.Secret.Error.IsLocked")
        return self.geheim(sessie)


if __name__ == "__main__":
    sys.exit(draai(NAAM, Dienst))
