#!/usr/bin/env python3
"""An assistive technology's side of the switch test: finds, in the application with the given
process id, the check box with the given name over AT-SPI, runs its "Toggle" action and waits
until the box reads as checked (the application writes the value it was asked for back).

Usage: toggle-switch.py PID NAME. Exit status 0 when all went so; otherwise it says what failed.
"""
import pathlib
import sys
import time

import pyatspi

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from atspiclient import DEADLINE, run_action, wait_for  # noqa: E402


def checked(box):
    return box.getState().contains(pyatspi.STATE_CHECKED)


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    box = wait_for(pid, (pyatspi.ROLE_CHECK_BOX,), name)
    if checked(box):
        sys.exit("the switch reads as checked before the toggle")
    run_action(box, ["Toggle"])
    while time.monotonic() < DEADLINE:
        if checked(box):
            print("toggled")
            return
        time.sleep(0.1)
    sys.exit("the switch never read as checked")


if __name__ == "__main__":
    main()
