#!/usr/bin/env python3
"""An assistive technology's side of the chip row test: finds, in the application with the given
process id, the group with the given name over AT-SPI, prints the role and name of each of its
children, one per line, then runs the "Press" action of the child with the given name.

Usage: press-chip.py PID GROUP CHIP. Exit status 0 when all went so; otherwise it says what failed.
"""
import pathlib
import sys

import pyatspi

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from atspiclient import run_action, wait_for  # noqa: E402


def main():
    pid, group_name, chip_name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    group = wait_for(pid, (pyatspi.ROLE_PANEL,), group_name, ready=lambda found: found.childCount > 0)
    target = None
    for i in range(group.childCount):
        child = group.getChildAtIndex(i)
        print(f"{child.getRoleName()}|{child.name}")
        if child.name == chip_name:
            target = child
    if target is None:
        sys.exit(f"no child named {chip_name!r}")
    run_action(target, ["Press"])
    print("pressed")


if __name__ == "__main__":
    main()
