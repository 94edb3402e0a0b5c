#!/usr/bin/python3
"""A notification service (org.freedesktop.Notifications) that the bus starts on demand and that crashes
inside Notify, as one with a fault does. Each start adds a line to the file named on the command line."""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAAM = "org.freedesktop.Notifications"


class Dienst(dbus.service.Object):
    @dbus.service.method(NAAM, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, vervangt, ikoon, titel, tekst, acties, hints, duur):  # noqa: ARG002
        os.abort()


if __name__ == "__main__":
    with open(sys.argv[1], "a", encoding="utf-8") as teller:
        teller.write("start\n")
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_STARTER_ADDRESS"])
    Dienst(bus, "/org/freedesktop/Notifications")
    naam = dbus.service.BusName(NAAM, bus)
    GLib.MainLoop().run()
