"""What the pyatspi clients of the accessibility tests share: walking the application's tree,
finding an accessible object in it while the application registers on the bus, and running an
object's action.
"""
import sys
import time

import pyatspi

DEADLINE = time.monotonic() + 40


def every(accessible, depth=0):
    """`accessible` and everything under it, depth first."""
    if accessible is None or depth > 40:
        return
    yield accessible
    for i in range(accessible.childCount):
        yield from every(accessible.getChildAtIndex(i), depth + 1)


def find_where(accessible, matches, depth=0):
    """The first object under `accessible`, depth first, for which `matches` holds, or None."""
    if accessible is None or depth > 40:
        return None
    try:
        if matches(accessible):
            return accessible
        for i in range(accessible.childCount):
            found = find_where(accessible.getChildAtIndex(i), matches, depth + 1)
            if found is not None:
                return found
    except Exception:  # a widget that went while it was being read
        return None
    return None


def find(accessible, roles, name):
    """The first object under `accessible` with one of `roles` named `name`, or None."""
    return find_where(accessible, lambda found: found.getRole() in roles and found.name == name)


def wait_for(pid, roles, name, ready=lambda accessible: True):
    """The object with one of `roles` named `name` in the application with process id `pid`, once
    `ready` holds for it; exits with a message when there is none in time."""
    while time.monotonic() < DEADLINE:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == pid:
                    found = find(app, roles, name)
                    if found is not None and ready(found):
                        return found
        except Exception as error:  # the application may still be registering
            print("looking:", error, file=sys.stderr)
        time.sleep(0.2)
    sys.exit(f"nothing named {name!r} in process {pid}")


def run_action(accessible, wanted):
    """Runs the first action of `accessible` whose name is in `wanted`; exits with a message when
    it has none of them."""
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for name in wanted:
        if name in names:
            action.doAction(names.index(name))
            return
    sys.exit(f"none of the actions {wanted} on {accessible.name!r}, only {names}")
