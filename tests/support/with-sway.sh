#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: a headless sway (no screen, software rendering)
# with one 1280x800 output, windows stacked as tabs (each new window covers the one before), focus
# given to a window that asks for it with an activation token and never to one the pointer merely
# crosses, on a private session bus. The seat has a pointer, as a user's has: a virtual one
# (tests/support/wayland/virtual_pointer), which the command moves and presses by writing its
# commands to the named pipe FERNHOLM_POINTER. sway refuses to run as root, so under root it runs
# as `nobody`, with a runtime folder of its own; the command keeps its own private runtime folder
# and reaches sway through WAYLAND_DISPLAY (an absolute path to the socket) and SWAYSOCK. The
# whole run is killed after its deadline, so a hung compositor cannot hang the suite.
#
# Usage: with-sway.sh DEADLINE POINTER COMMAND [ARGS...]
#   POINTER  the virtual pointer client (build/<tree>/tests/support/virtual_pointer)
set -euo pipefail
deadline=$1
pointer=$2
shift 2

if [[ -z ${FERNHOLM_SWAY_INNER:-} ]]; then
    for tool in sway swaymsg dbus-run-session /usr/bin/python3 setpriv grim; do
        if ! command -v "$tool" >/dev/null; then
            echo "$0: $tool is not installed (scripts/install-deps installs it)" >&2
            exit 1
        fi
    done
    if [[ ! -x $pointer ]]; then
        echo "$0: the virtual pointer $pointer is not built" >&2
        exit 1
    fi
    export FERNHOLM_SWAY_INNER=1
    exec timeout --kill-after=5 "$deadline" dbus-run-session -- "$0" "$deadline" "$pointer" "$@" </dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/fernholm-sway.XXXXXX")
chmod 755 "$work"
mkdir -p -m 700 "$work/sway-run" "$work/run" "$work/home"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
    chown nobody "$work/sway-run"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
cat >"$work/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 1280x800 position 0 0
workspace_layout tabbed
focus_on_window_activation focus
focus_follows_mouse no
mouse_warping none
xwayland disable
CONFIG
chmod 644 "$work/sway.config"

sway_pid=
pointer_pid=
cleanup() {
    [[ -n $pointer_pid ]] && kill "$pointer_pid" 2>/dev/null || true
    [[ -n $sway_pid ]] && kill "$sway_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

env -i PATH="$PATH" HOME=/nonexistent XDG_RUNTIME_DIR="$work/sway-run" WLR_BACKENDS=headless \
    WLR_HEADLESS_OUTPUTS=1 WLR_RENDERER=pixman \
    "${as_user[@]}" sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
sway_pid=$!

socket= ipc=
# Up to a minute: a sanitizer run on two busy cores can keep sway from its socket for seconds.
for _ in $(seq 1200); do
    socket=$(find "$work/sway-run" -maxdepth 1 -name 'wayland-*' ! -name '*.lock' -type s 2>/dev/null | head -1)
    ipc=$(find "$work/sway-run" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -1)
    [[ -n $socket && -n $ipc ]] && SWAYSOCK=$ipc swaymsg -t get_outputs >/dev/null 2>&1 && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.05
done
if [[ -z $socket || -z $ipc ]] || ! SWAYSOCK=$ipc swaymsg -t get_outputs >/dev/null 2>&1; then
    echo "$0: sway did not start:" >&2
    cat "$work/sway.log" >&2
    exit 1
fi

export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc XDG_RUNTIME_DIR=$work/run XDG_SESSION_TYPE=wayland
export FERNHOLM_SWAY_LOG=$work/sway.log

mkfifo -m 600 "$work/pointer"
coproc POINTER { "$pointer" 1280 800 "$work/pointer"; }
pointer_pid=$POINTER_PID
if ! read -r -t 60 answer <&"${POINTER[0]}" || [[ $answer != ready ]]; then
    echo "$0: the virtual pointer did not start" >&2
    exit 1
fi
export FERNHOLM_POINTER=$work/pointer
unset DISPLAY
status=0
"$@" || status=$?
exit "$status"
