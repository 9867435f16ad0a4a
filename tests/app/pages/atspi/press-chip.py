#!/usr/bin/env python3
"""An assistive technology's side of the chip row test: finds, in the application with the given
process id, the group with the given name over AT-SPI, prints the role and name of each of its
children, one per line, then runs the "Press" action of the child with the given name.

Usage: press-chip.py PID GROUP CHIP. Exit status 0 when all went so; otherwise it says what failed.
"""
import sys
import time

import pyatspi

DEADLINE = time.monotonic() + 30


def find(accessible, name, depth=0):
    if accessible is None or depth > 30:
        return None
    if accessible.getRole() == pyatspi.ROLE_PANEL and accessible.name == name:
        return accessible
    for i in range(accessible.childCount):
        found = find(accessible.getChildAtIndex(i), name, depth + 1)
        if found is not None:
            return found
    return None


def group(pid, name):
    while time.monotonic() < DEADLINE:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == pid:
                    found = find(app, name)
                    if found is not None and found.childCount > 0:
                        return found
        except Exception as error:  # the application may still be registering
            print("looking:", error, file=sys.stderr)
        time.sleep(0.2)
    sys.exit(f"no group named {name!r} with children in process {pid}")


def main():
    pid, group_name, chip_name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    found = group(pid, group_name)
    target = None
    for i in range(found.childCount):
        child = found.getChildAtIndex(i)
        print(f"{child.getRoleName()}|{child.name}")
        if child.name == chip_name:
            target = child
    if target is None:
        sys.exit(f"no child named {chip_name!r}")
    action = target.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        sys.exit(f"no Press action, only {names}")
    action.doAction(names.index("Press"))
    print("pressed")


if __name__ == "__main__":
    main()
