"""What the portal stand-ins share: serving one object under a well-known name on the session bus."""
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


def draai(naam, maak, laat=0.0):
    """Serves what maak(bus) makes under `naam` until killed; "klaar" on stdout tells the test it may go.
    With `laat` the name is taken only that many seconds after the start, as a portal that is slow to
    come up at login."""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    dienst = maak(bus)  # kept alive by this frame
    time.sleep(laat)
    bezet = dbus.service.BusName(naam, bus, do_not_queue=True)
    print("klaar", flush=True)
    GLib.MainLoop().run()
    return 0
