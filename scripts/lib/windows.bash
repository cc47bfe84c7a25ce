# windows.bash: finding the tool's windows on the current X display, for scripts that drive it.
# Sourced (". scripts/lib/windows.bash"). Windows are found by the process that owns them and by
# the order they come in, never by title: a title reads differently in every locale (with no LANG
# set the legacy window name is not even UTF-8).

# tool_windows PID: the visible top-level windows of process PID, one id a line.
tool_windows() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null || true
}

# wait_window PID [SECONDS [EXCEPT_ID...]]: the id of a visible window of PID that is not one of
# EXCEPT_ID, waiting for it up to SECONDS (default 30); empty if none came.
wait_window() {
    local pid=$1 seconds=${2:-30} id other skip
    shift $(($# < 2 ? $# : 2))
    for _ in $(seq $((seconds * 10))); do
        for id in $(tool_windows "$pid"); do
            skip=
            for other in "$@"; do [ "$id" = "$other" ] && skip=1; done
            [ -z "$skip" ] && { echo "$id"; return 0; }
        done
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
}

# dismiss_notice PID: waits for the start-up notice of PID, presses Enter in it and waits until it
# is gone. Fails when no notice came. The main window shows only once the notice is dismissed, so
# the first window of a starting tool is the notice.
dismiss_notice() {
    local notice
    for _ in $(seq 300); do
        notice=$(tool_windows "$1" | awk 'NR == 1')
        [ -n "$notice" ] && break
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    [ -n "$notice" ] || return 1
    xdotool windowactivate --sync "$notice" key --clearmodifiers Return 2>/dev/null || true
    for _ in $(seq 100); do
        tool_windows "$1" | grep -qx "$notice" || return 0
        sleep 0.1
    done
    return 1
}

# click ID X Y: a left click at (X, Y) of the window's client area.
click() {
    xdotool windowactivate --sync "$1" mousemove --window "$1" "$2" "$3" click 1
}

# grab ID FILE: a screenshot of the window with its frame (its parent under the window manager).
grab() {
    local frame
    frame=$(xwininfo -id "$1" -children | awk '/Parent window id/ {print $4}')
    import -window "${frame:-$1}" "$2"
}
