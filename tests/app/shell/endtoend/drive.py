#!/usr/bin/env python3
"""The assistive technology's side of the end-to-end test, over AT-SPI.

Usage:
  drive.py PID toggle NAME THEN   find the check box NAME in process PID, run its "Toggle"
                                  action and wait until a check box named THEN appears
  drive.py PID menu NAME          run the menu item NAME of process PID
  drive.py PID ready NAME         wait until the check box NAME in process PID takes clicks
  drive.py PID counters           find the home page's counters, read as one element with no
                                  children and with none of their labels reachable on their own
  drive.py PID rules              open the rules page from the sidebar, switch a category, and
                                  find the unsaved-changes bar and the entry fields by their names
Exit status 0 when all went so; otherwise it says what failed.
"""
import pathlib
import re
import sys
import time

import pyatspi

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from atspiclient import DEADLINE, every, find_where, run_action, wait_for  # noqa: E402

COUNTERS = re.compile(r"^\d+ values? replaced, \d+ messages? redacted, \d+ passed unchanged, \d+ blocked$")
COUNTER_LABELS = {"value replaced", "values replaced", "message redacted", "messages redacted",
                  "passed unchanged", "blocked"}


def read_counters(pid):
    """The counters' one element, once the gateway's figures are in; exits on a wrong tree."""
    seen = None
    while time.monotonic() < DEADLINE:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is None or app.get_process_id() != pid:
                    continue
                nodes = list(every(app))
                found = [node for node in nodes if COUNTERS.match(node.name or "")]
                labels = [node.name for node in nodes if (node.name or "") in COUNTER_LABELS]
                if labels:
                    sys.exit(f"counter labels reachable on their own: {labels}")
                if len(found) > 1:
                    sys.exit(f"{len(found)} elements read the counters")
                if found:
                    if found[0].childCount != 0:
                        sys.exit(f"the counters have {found[0].childCount} children")
                    return found[0].name
                seen = [node.name for node in nodes if "replaced" in (node.name or "")]
        except Exception as error:  # a widget that went while it was being read
            print("looking:", error, file=sys.stderr)
        time.sleep(0.2)
    sys.exit(f"no element reads the counters; named with 'replaced': {seen}")


TEXT = "text"
BUTTON = "button"
FIELD = "field"
KINDS = {
    pyatspi.ROLE_LABEL: TEXT,
    pyatspi.ROLE_STATIC: TEXT,
    pyatspi.ROLE_PUSH_BUTTON: BUTTON,
    pyatspi.ROLE_ENTRY: FIELD,
    pyatspi.ROLE_TEXT: FIELD,
}
RULES_REACHABLE = (
    (TEXT, "Unsaved changes"),
    (BUTTON, "Discard"),
    (BUTTON, "Save"),
    (FIELD, "Add a value…"),
    (FIELD, "Add a phrase…"),
    (FIELD, "Label"),
)


def find_prefixed(accessible, role, prefix):
    """The first enabled object of `role` under `accessible` whose name starts with `prefix`."""
    return find_where(accessible, lambda found: found.getRole() == role
                      and (found.name or "").startswith(prefix)
                      and found.getState().contains(pyatspi.STATE_ENABLED))


def open_rules_and_edit(pid):
    """The rules page with one edit, reached as an assistive technology reaches it."""
    run_action(wait_for(pid, (pyatspi.ROLE_PUSH_BUTTON,), "Redaction rules"), ["Press"])
    while time.monotonic() < DEADLINE:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == pid:
                    box = find_prefixed(app, pyatspi.ROLE_CHECK_BOX, "All types in ")
                    if box is not None:
                        run_action(box, ["Toggle"])
                        return
        except Exception as error:  # the page may still be filling
            print("looking:", error, file=sys.stderr)
        time.sleep(0.2)
    sys.exit("no category switch on the rules page")


def read_rules(pid):
    """Every name of RULES_REACHABLE with its role, found by walking the tree down from the
    application; exits naming what was not reached."""
    missing = RULES_REACHABLE
    while time.monotonic() < DEADLINE:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is None or app.get_process_id() != pid:
                    continue
                seen = {(KINDS.get(node.getRole()), node.name) for node in every(app)}
                missing = [wanted for wanted in RULES_REACHABLE if wanted not in seen]
                if not missing:
                    return
        except Exception as error:  # a widget that went while it was being read
            print("looking:", error, file=sys.stderr)
        time.sleep(0.2)
    sys.exit(f"not reached over AT-SPI: {missing}")


def main():
    pid, command = int(sys.argv[1]), sys.argv[2]
    if command in ("toggle", "ready"):
        box = wait_for(pid, (pyatspi.ROLE_CHECK_BOX,), sys.argv[3])
        # The switch is shown while the gateway starts, and takes clicks once it is proven.
        while not box.getState().contains(pyatspi.STATE_ENABLED):
            if time.monotonic() > DEADLINE:
                sys.exit(f"{sys.argv[3]!r} never became enabled")
            time.sleep(0.2)
            box = wait_for(pid, (pyatspi.ROLE_CHECK_BOX,), sys.argv[3])
        if command == "ready":
            print("ready")
            return
        run_action(box, ["Toggle"])
        wait_for(pid, (pyatspi.ROLE_CHECK_BOX,), sys.argv[4])
        print("toggled")
    elif command == "menu":
        item = wait_for(pid, (pyatspi.ROLE_MENU_ITEM,), sys.argv[3])
        run_action(item, ["Press", "Click", "click", "press"])
        print("pressed")
    elif command == "counters":
        print(read_counters(pid))
    elif command == "rules":
        open_rules_and_edit(pid)
        read_rules(pid)
        print("reached")
    else:
        sys.exit(f"unknown command {command!r}")


if __name__ == "__main__":
    main()
