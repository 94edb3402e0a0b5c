#!/usr/bin/env python3
# A Wayland-native GTK 3 target for the Wayland tests: one text field; every change of its text is written
# to the file given (whole, through a rename). Prints "klaar" once the window is shown.
#   doel_gtk.py <application id> <file>
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402

app_id, uitvoer = sys.argv[1], sys.argv[2]
# GTK 3 names its Wayland window after the program name, not the application id.
GLib.set_prgname(app_id)


def schrijf(tekst):
    tijdelijk = uitvoer + ".tmp"
    with open(tijdelijk, "w", encoding="utf-8") as f:
        f.write(tekst)
    os.replace(tijdelijk, uitvoer)


def activeer(app):
    venster = Gtk.ApplicationWindow(application=app, title="Doel GTK")
    veld = Gtk.Entry()
    veld.get_accessible().set_name("Doelveld")
    veld.connect("changed", lambda v: schrijf(v.get_text()))
    venster.add(veld)
    venster.set_default_size(400, 60)
    venster.show_all()
    veld.grab_focus()
    schrijf("")
    print("klaar", flush=True)


app = Gtk.Application(application_id=app_id, flags=Gio.ApplicationFlags.NON_UNIQUE)
app.connect("activate", activeer)
app.run([])
