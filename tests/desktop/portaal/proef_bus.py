"""What the portal stand-ins share: serving one object under a well-known name on the session bus."""
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


def draai(naam, maak):
    """Serves what maak(bus) makes under `naam` until killed; "klaar" on stdout tells the test it may go."""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    dienst = maak(bus)  # kept alive by this frame
    bezet = dbus.service.BusName(naam, bus, do_not_queue=True)
    print("klaar", flush=True)
    GLib.MainLoop().run()
    return 0
