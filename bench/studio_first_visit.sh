#!/usr/bin/env bash
# The first visit to the Documents page, as a user on a desktop makes it: an X server (Xvfb, its
# root black) with openbox, a private session bus with a Secret Service, the stand-in gateway, the
# program started fresh on Home with empty web data. Once it has settled, "Documents" is clicked
# in the sidebar while window_sampler reads the window's pixels from the screen every 10 ms and
# pings the window's GUI thread (_NET_WM_PING).
#
# For each build given, taking turns over PROBE_ROUNDS rounds (default 3, the order of the builds
# swapped every round), it reports the medians of:
#   answered  click to the first change of the window on the screen;
#   black     the longest time the window's area was at least half pure black (drawn black, or
#             not there: a window being replaced shows the black root);
#   frozen    the longest time no ping was answered (the GUI thread busy);
#   shown     click to the last change within the watch (the studio's page drawn);
#   replaced  in how many of the rounds counted the program replaced its window;
#   RSS       the program's resident memory once the page is shown (MB).
#
# Usage: bench/studio_first_visit.sh [BUILD_DIR...]     (default: build/normal)
# Needs Xvfb, openbox, xdotool, xwininfo, gnome-keyring, dbus-run-session, curl, and window_sampler
# built in the last build given (cmake --build <build> --target window_sampler). Holds
# /tmp/port9090.lock while it runs. A benchmark: run by hand, not by CTest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
builds=()
for dir in "${@:-$root/build/normal}"; do builds+=("$(cd "$dir" && pwd)"); done
rounds=${PROBE_ROUNDS:-3}
settle=${PROBE_SETTLE:-8}
watch=${PROBE_WATCH:-10}

if [[ -z ${PROBE_INNER:-} ]]; then
    for tool in Xvfb openbox xdotool xwininfo gnome-keyring-daemon dbus-run-session curl flock; do
        command -v "$tool" >/dev/null || { echo "studio_first_visit: $tool is missing (scripts/install-deps)" >&2; exit 1; }
    done
    export PROBE_INNER=1 PROBE_ROUNDS=$rounds PROBE_SETTLE=$settle PROBE_WATCH=$watch
    exec flock -o /tmp/port9090.lock "$root/tests/support/with-secret-service.sh" --deadline 1800 \
        "$0" "${builds[@]}"
fi

sampler=${PROBE_SAMPLER:-${builds[-1]}/bench/window_sampler}
[[ -x $sampler ]] || { echo "studio_first_visit: build window_sampler in ${builds[-1]} first" >&2; exit 1; }
for build in "${builds[@]}"; do
    for file in src/FernholmApp/tarvine src/FernholmApp/tarvine_studio.so tests/fakegateway/fake_gateway; do
        [[ -e $build/$file ]] || { echo "studio_first_visit: $build/$file is missing" >&2; exit 1; }
    done
done

work=$(mktemp -d "${TMPDIR:-/tmp}/first-visit.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }

display=
for n in $(seq 50 99); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=:$n; break; fi
done
[[ -n $display ]] || { echo "studio_first_visit: no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp -br >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

export QTWEBENGINE_DISABLE_SANDBOX=1
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
unset QT_QPA_PLATFORM

# The main window (not the tray icon or Qt's 1x1 leader window) of process $1.
main_window() {
    local w
    for w in $(xdotool search --pid "$1" --name '^Tarvine$' 2>/dev/null); do
        if (( $(xwininfo -id "$w" | awk '/Width:/ { print $2 }') >= 400 )); then echo "$w"; return; fi
    done
}

# One first visit with build $1; appends "answered black frozen shown replaced rss" to $2.
visit() {
    local build=$1 out=$2 home=$work/home.$RANDOM
    mkdir -p "$home/config/Orvendale" "$home/data" "$home/cache" "$home/repo/.venv/bin"
    ln -s "$build/tests/fakegateway/fake_gateway" "$home/repo/.venv/bin/python"
    printf '[General]\nhasCompletedSetup=true\nhasSeenTour=true\n' >"$home/config/Orvendale/Tarvine.conf"
    XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache TARVINE_REPO=$home/repo \
        "$build/src/FernholmApp/tarvine" >/dev/null 2>"$home/stderr" &
    local app=$! window=
    for _ in $(seq 200); do window=$(main_window "$app"); [[ -n $window ]] && break; sleep 0.05; done
    [[ -n $window ]] || { echo "studio_first_visit: no window" >&2; cat "$home/stderr" >&2; exit 1; }
    sleep "$settle"
    # "Documents": the sidebar's second item under "Studio", as laid out at the window's size.
    local x y
    read -r x y < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                                                 END { print x + 90, y + 453 }')
    "$sampler" "$window" "$watch" 10 >"$home/samples" &
    local watcher=$!
    sleep 0.5
    local clicked
    clicked=$(now_ms)
    xdotool mousemove "$x" "$y" click 1
    wait "$watcher"
    local rss loaded
    rss=$(awk '$1 == "Rss:" { printf "%.0f", $2 / 1024 }' "/proc/$app/smaps_rollup")
    loaded=$(grep -c Qt6WebEngineCore "/proc/$app/maps" || true)
    kill -TERM "$app" 2>/dev/null || true
    for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    for _ in $(seq 100); do curl -s -o /dev/null --max-time 0.2 http://127.0.0.1:9090/ || break; sleep 0.05; done
    if ((loaded == 0)); then
        echo "studio_first_visit: the click did not open the studio; the round is not counted" >&2
        tail -5 "$home/stderr" >&2
        rm -rf "$home"
        return
    fi
    awk -v t0="$clicked" -v rss="$rss" '
        $1 == "frame" && $2 < t0 { before = $4; next }
        $1 == "frame" {
            if (answered == "" && $4 != before) answered = $2 - t0
            if (last != "" && $4 != last) shown = $2 - t0
            last = $4
            if ($3 >= 0.5) { if (blackFrom == "") blackFrom = $2 }
            else if (blackFrom != "") { if ($2 - blackFrom > black) black = $2 - blackFrom; blackFrom = "" }
            end = $2
        }
        $1 == "ping" && $3 != "lost" && $3 >= t0 { answers[++n] = $3 }
        $1 == "window" { replaced = 1 }
        END {
            if (blackFrom != "" && end - blackFrom > black) black = end - blackFrom
            previous = t0
            for (i = 1; i <= n; i++) { if (answers[i] - previous > frozen) frozen = answers[i] - previous; previous = answers[i] }
            if (end - previous > frozen) frozen = end - previous
            if (shown == "") shown = answered
            printf "%d %d %d %d %d %d\n", answered, black, frozen, shown, replaced, rss
        }' "$home/samples" >>"$out"
    rm -rf "$home"
}

echo "== the first visit to Documents: ${#builds[@]} build(s), $rounds round(s), watched ${watch} s =="
for round in $(seq "$rounds"); do
    order=("${builds[@]}")
    if (( round % 2 == 0 )); then
        order=()
        for (( i = ${#builds[@]} - 1; i >= 0; i-- )); do order+=("${builds[$i]}"); done
    fi
    for build in "${order[@]}"; do
        index=0
        for (( i = 0; i < ${#builds[@]}; i++ )); do [[ ${builds[$i]} == "$build" ]] && index=$i; done
        touch "$work/results.$index"
        visit "$build" "$work/results.$index"
        echo "round $round, $build: $(tail -1 "$work/results.$index")  (answered black frozen shown replaced RSS)"
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo
printf '%-50s %9s %9s %9s %9s %9s %8s\n' build "answered" "black" "frozen" "shown" "replaced" "RSS"
for (( i = 0; i < ${#builds[@]}; i++ )); do
    file=$work/results.$i
    printf '%-50s %6s ms %6s ms %6s ms %6s ms %6s/%s %5s MB\n' "${builds[$i]}" \
        "$(awk '{ print $1 }' "$file" | median)" "$(awk '{ print $2 }' "$file" | median)" \
        "$(awk '{ print $3 }' "$file" | median)" "$(awk '{ print $4 }' "$file" | median)" \
        "$(awk '{ n += $5 } END { print n + 0 }' "$file")" "$(wc -l <"$file")" "$(awk '{ print $6 }' "$file" | median)"
done
