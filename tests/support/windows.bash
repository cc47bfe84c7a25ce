# windows.bash: finding the tool's windows on the current X display, for scripts that drive it.
# Sourced (". tests/support/windows.bash"). Windows are found by the process that owns them and by
# their kind, never by title: a title reads differently in every locale (with no LANG set the
# legacy window name is not even UTF-8).

# tool_windows PID: the visible top-level windows of process PID, one id a line.
tool_windows() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null || true
}

# window_kind ID: "dialog" for a message box, "normal" for a window of the tool's own.
window_kind() {
    local type
    type=$(xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null || true)
    case $type in
        *_NET_WM_WINDOW_TYPE_DIALOG*) echo dialog ;;
        *) echo normal ;;
    esac
}

# wait_window PID KIND [SECONDS [EXCEPT_ID...]]: the id of a visible window of PID of that kind
# that is not one of EXCEPT_ID, waiting for it up to SECONDS (default 30); empty if none came.
wait_window() {
    local pid=$1 kind=$2 seconds=${3:-30} id other skip
    shift $(($# < 3 ? $# : 3))
    for _ in $(seq $((seconds * 10))); do
        for id in $(tool_windows "$pid"); do
            skip=
            for other in "$@"; do [ "$id" = "$other" ] && skip=1; done
            [ -z "$skip" ] && [ "$(window_kind "$id")" = "$kind" ] && { echo "$id"; return 0; }
        done
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
}

# dismiss_notice PID: waits for the start-up notice of PID, presses Enter in it and waits until it
# is gone. Fails when no notice came. The notice is a window of its own (its own taskbar entry, no
# dialog type), so it is told by when it comes: the main window shows only once it is dismissed,
# so the first window of a starting tool is the notice.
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
