#!/usr/bin/python3
"""Clicks one entry of an exported menu through libdbusmenu-glib, as a tray host built on it
(waybar, and every host that draws the menu with libdbusmenu-gtk) does.

Usage: dbusmenu_click.py BUS_NAME OBJECT_PATH LABEL

The library reads the layout, and a click on the entry goes out the way it sends every event,
grouped (com.canonical.dbusmenu.EventGroup). Prints "clicked" and exits 0 once the item has
answered the click; exits 1 when the entry is not found or the item answers with an error, and 2
when nothing came within the deadline.
"""
import sys

import gi

gi.require_version("Dbusmenu", "0.4")
from gi.repository import Dbusmenu, GLib  # noqa: E402

DEADLINE_S = 10


def main():
    name, path, label = sys.argv[1:4]
    client = Dbusmenu.Client.new(name, path)
    loop = GLib.MainLoop()
    outcome = {"code": 2}

    def finish(code, text):
        outcome["code"] = code
        print(text, flush=True)
        loop.quit()

    def event_result(_client, item, event, _data, _timestamp, error):
        if event != "clicked":
            return
        # The library hands its GError over as a bare pointer: anything but null is an error.
        if error:
            finish(1, f"the item answered the click on {item.property_get('label')!r} with an error")
        else:
            finish(0, "clicked")

    def layout_updated(_client):
        root = client.get_root()
        if root is None or outcome.get("sent"):
            return
        children = root.get_children()
        if not children:
            return
        for child in children:
            if child.property_get("label") == label:
                outcome["sent"] = True
                child.handle_event("clicked", GLib.Variant("i", 0), 0)
                return
        finish(1, f"no entry {label!r} among {[c.property_get('label') for c in children]}")

    client.connect(Dbusmenu.CLIENT_SIGNAL_EVENT_RESULT, event_result)
    client.connect(Dbusmenu.CLIENT_SIGNAL_LAYOUT_UPDATED, layout_updated)
    GLib.timeout_add_seconds(DEADLINE_S, lambda: finish(2, "no answer in time") or False)
    loop.run()
    return outcome["code"]


if __name__ == "__main__":
    sys.exit(main())
