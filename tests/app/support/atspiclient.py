"""What the pyatspi clients of the accessibility tests share: finding an accessible object in the
application under test, waiting for it while the application registers on the bus.
"""
import sys
import time

import pyatspi

DEADLINE = time.monotonic() + 30


def _find(accessible, role, name, depth=0):
    if accessible is None or depth > 30:
        return None
    if accessible.getRole() == role and accessible.name == name:
        return accessible
    for i in range(accessible.childCount):
        found = _find(accessible.getChildAtIndex(i), role, name, depth + 1)
        if found is not None:
            return found
    return None


def wait_for(pid, role, name, ready=lambda accessible: True):
    """The object of `role` named `name` in the application with process id `pid`, once `ready`
    holds for it; exits with a message when there is none in time."""
    while time.monotonic() < DEADLINE:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == pid:
                    found = _find(app, role, name)
                    if found is not None and ready(found):
                        return found
        except Exception as error:  # the application may still be registering
            print("looking:", error, file=sys.stderr)
        time.sleep(0.2)
    sys.exit(f"no {pyatspi.Role(role)} named {name!r} in process {pid}")


def do_action(accessible, name):
    """Runs the action `name` of `accessible`; exits with a message when it has none so named."""
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if name not in names:
        sys.exit(f"no {name} action, only {names}")
    action.doAction(names.index(name))
