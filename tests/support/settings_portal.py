#!/usr/bin/python3
"""The desktop's settings portal (org.freedesktop.portal.Settings) on the session bus, as
xdg-desktop-portal serves it, with the one setting a test flips: org.freedesktop.appearance
color-scheme (0 no preference, 1 prefer dark, 2 prefer light).

Usage: settings_portal.py [--color-scheme N]

Prints "ready" once it owns org.freedesktop.portal.Desktop. A test switches the desktop's style
by calling SetColorScheme(u) on the same object, interface org.fernholm.test.SettingsPortal: the
value is stored and announced with SettingChanged, as the portal does when the user switches.
Read answers the value wrapped in two variants, as the real portal does. Ends on SIGTERM.
"""
import argparse
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
APPEARANCE = "org.freedesktop.appearance"
KEY = "color-scheme"
CONTROL = "org.fernholm.test.SettingsPortal"


class Portal(dbus.service.Object):
    def __init__(self, bus, scheme):
        super().__init__(bus, PATH)
        self.scheme = scheme

    def value(self):
        return dbus.UInt32(self.scheme)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        if (namespace, key) != (APPEARANCE, KEY):
            raise dbus.exceptions.DBusException("Requested setting not found",
                                                name="org.freedesktop.portal.Error.NotFound")
        # A variant holding a variant holding the number.
        return dbus.UInt32(self.scheme, variant_level=2)

    @dbus.service.method(SETTINGS, in_signature="as", out_signature="a{sa{sv}}")
    def ReadAll(self, namespaces):
        if namespaces and not any(APPEARANCE.startswith(n.rstrip("*")) for n in namespaces):
            return dbus.Dictionary({}, signature="sa{sv}")
        return dbus.Dictionary({APPEARANCE: dbus.Dictionary({KEY: self.value()}, signature="sv")},
                               signature="sa{sv}")

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("No such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(CONTROL, in_signature="u")
    def SetColorScheme(self, scheme):
        self.scheme = int(scheme)
        self.SettingChanged(APPEARANCE, KEY, self.value())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--color-scheme", type=int, default=0)
    arguments = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, arguments.color_scheme)
    name = dbus.service.BusName(SERVICE, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    sys.exit(main())
