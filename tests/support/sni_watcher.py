#!/usr/bin/python3
"""A StatusNotifierWatcher with a host on the session bus, as a desktop's tray runs one.

It keeps the items that register, drops those whose bus name goes, answers the watcher's
properties and signals, and prints "ready" once it owns its name. It shows nothing: a test plays
the host's part (Activate, ContextMenu, the menu's events) itself. Ends on SIGTERM.

With --no-host it runs as kded's watcher does under a desktop without a tray: no host of its own,
so it says that none is registered until a host registers (RegisterStatusNotifierHost), and
again once every registered host's bus name has gone.
"""
import argparse
import os
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.items = []
        self.hosts = []
        bus.add_signal_receiver(self.owner_changed, signal_name="NameOwnerChanged",
                                dbus_interface="org.freedesktop.DBus", path="/org/freedesktop/DBus")

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names its bus name (and lives at /StatusNotifierItem) or its object path on the
        # caller's connection.
        item = sender + service if service.startswith("/") else service + "/StatusNotifierItem"
        if item not in self.items:
            self.items.append(item)
            self.StatusNotifierItemRegistered(item)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        if service not in self.hosts:
            self.hosts.append(service)
            self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostUnregistered(self):
        pass

    def props(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(bool(self.hosts)),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props()[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props()

    def owner_changed(self, name, old, new):
        if new:
            return
        for item in [i for i in self.items if i.split("/", 1)[0] == name]:
            self.items.remove(item)
            self.StatusNotifierItemUnregistered(item)
        if name in self.hosts:
            self.hosts.remove(name)
            self.StatusNotifierHostUnregistered()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--no-host", action="store_true", help="a watcher with no host of its own")
    arguments = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    host = None
    if not arguments.no_host:
        host_name = f"org.kde.StatusNotifierHost-{os.getpid()}"
        host = dbus.service.BusName(host_name, bus)
        watcher.hosts.append(host_name)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    if host:
        watcher.StatusNotifierHostRegistered()
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, loop.quit)
    print("ready", flush=True)
    loop.run()
    del name, host


if __name__ == "__main__":
    sys.exit(main())
