#!/usr/bin/env python3
"""An assistive technology's reading of part of the application with the given process id over
AT-SPI, one line per object, depth first, as a screen reader would go through it:
"<depth>|<role>|<name>|<states>|<description>", the states among expandable, expanded, checked
and focused, comma-separated.

Usage: describe.py PID app           the application's top-level objects
       describe.py PID ROLE NAME     the object with that role name ("push button") and name, and
                                     everything under it
Exit status 0 when the object was found; otherwise it says what failed.
"""
import pathlib
import sys

import pyatspi

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from atspiclient import DEADLINE, every, find_where  # noqa: E402

STATES = (
    ("expandable", pyatspi.STATE_EXPANDABLE),
    ("expanded", pyatspi.STATE_EXPANDED),
    ("checked", pyatspi.STATE_CHECKED),
    ("focused", pyatspi.STATE_FOCUSED),
)


def line(accessible, depth):
    states = accessible.getState()
    shown = ",".join(name for name, state in STATES if states.contains(state))
    return f"{depth}|{accessible.getRoleName()}|{accessible.name}|{shown}|{accessible.description}"


def walk(accessible, depth=0):
    yield line(accessible, depth)
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def application(pid):
    import time

    while time.monotonic() < DEADLINE:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
        except Exception as error:  # the application may still be registering
            print("looking:", error, file=sys.stderr)
        time.sleep(0.2)
    sys.exit(f"no application with process id {pid}")


def main():
    import time

    pid = int(sys.argv[1])
    app = application(pid)
    if sys.argv[2] == "app":
        for i in range(app.childCount):
            print(line(app.getChildAtIndex(i), 0))
        return
    role, name = sys.argv[2], sys.argv[3]
    while time.monotonic() < DEADLINE:
        found = find_where(app, lambda a: a.getRoleName() == role and a.name == name)
        if found is not None:
            for text in walk(found):
                print(text)
            return
        time.sleep(0.2)
    names = sorted({f"{a.getRoleName()}:{a.name}" for a in every(app) if a.name})
    sys.exit(f"no {role} named {name!r}; named objects: {names}")


if __name__ == "__main__":
    main()
