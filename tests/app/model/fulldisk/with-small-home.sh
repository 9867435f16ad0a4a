#!/usr/bin/env bash
# Runs a command with HOME on a small tmpfs of its own, in a mount namespace of its own, so that
# the command can fill its home folder and meet a full disk for real, and the machine's own disks
# never fill. Needs root for the mount, as the tests run; fails, never skips, when the folder
# cannot be set up.
#
# Usage: with-small-home.sh SIZE COMMAND [ARGS...]   (SIZE as tmpfs takes it: 2m)
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 SIZE COMMAND [ARGS...]" >&2
    exit 2
fi
if [[ -z "${FERNHOLM_SMALL_HOME:-}" ]]; then
    if ! command -v unshare >/dev/null; then
        echo "$0: unshare is not installed (util-linux)" >&2
        exit 1
    fi
    if [[ $(id -u) -ne 0 ]]; then
        echo "$0: needs root, to mount the small home in a mount namespace of its own: run the tests as root (sudo scripts/test)" >&2
        exit 1
    fi
    # The mount below is made in the new namespace only, and ends with it.
    FERNHOLM_SMALL_HOME=$(mktemp -d) exec unshare --mount --propagation private "$0" "$@"
fi

size=$1
shift
home=$FERNHOLM_SMALL_HOME
trap 'umount "$home" 2>/dev/null || true; rmdir "$home" 2>/dev/null || true' EXIT
mount -t tmpfs -o "size=$size,mode=0700" tarvine-small-home "$home"
export HOME=$home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
"$@"
