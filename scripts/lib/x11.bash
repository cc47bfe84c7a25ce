# x11.bash: what scripts that watch the tool on an X display need of it: a virtual X server and a
# session bus of their own, window geometry and properties as the window manager publishes them,
# pixels, and the pointer. Sourced (". scripts/lib/x11.bash"). start_xvfb and start_session_bus
# hand the processes they start to started(), which the sourcing script defines.

# wait_for SECONDS CMD...: polls CMD every 0.1 s until it succeeds; fails when the time is up.
wait_for() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# start_xvfb DIR [WxH]: a virtual X server of its own; sets DISPLAY.
start_xvfb() {
    local dir=$1 size=${2:-1280x1024}
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" \
        >"$dir/xvfb.log" 2>&1 &
    started $!
    wait_for 10 test -s "$dir/display" || { cat "$dir/xvfb.log" >&2; return 1; }
    DISPLAY=":$(tr -d '\n' <"$dir/display")"
    export DISPLAY
}

# start_session_bus DIR: a D-Bus session bus of its own, for the managers that want one.
start_session_bus() {
    local dir=$1
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$dir/bus" \
        >"$dir/bus.log" 2>&1 &
    started $!
    wait_for 10 test -s "$dir/bus" || return 1
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

wm_check_published() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# client_geometry ID: "x y w h" of the client area on the screen.
client_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
        END {if (w != "") print x, y, w, h}'
}

# frame_extents ID: "left right top bottom" as the window manager publishes them, else "0 0 0 0".
frame_extents() {
    local e
    e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = //p')
    if [ -n "$e" ]; then echo "$e" | tr -d ','; else echo "0 0 0 0"; fi
}

# frame_geometry ID: "x y w h" of the window with the published frame.
frame_geometry() {
    local x y w h l r t b
    read -r x y w h < <(client_geometry "$1") || return 1
    read -r l r t b < <(frame_extents "$1")
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# work_area: "x y w h" of the work area (_NET_WORKAREA of the current desktop), else the screen.
work_area() {
    local a
    a=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/^_NET_WORKAREA(CARDINAL) = //p' |
        tr -d ',' | awk '{print $1, $2, $3, $4}')
    if [ -n "$a" ]; then echo "$a"; else screen_area; fi
}
screen_area() {
    xwininfo -root | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print 0, 0, w, h}'
}

# allowed_actions ID: the actions the window manager allows, short names one a line
# (MINIMIZE, MAXIMIZE_HORZ, RESIZE, CLOSE, ...); nothing when it publishes none.
allowed_actions() {
    xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null |
        sed -n 's/^_NET_WM_ALLOWED_ACTIONS(ATOM) = //p' | tr ',' '\n' |
        sed -n 's/^ *_NET_WM_ACTION_//p'
}

# wm_state ID: the _NET_WM_STATE atoms, short names on one line.
wm_state() {
    xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/^_NET_WM_STATE(ATOM) = //p' |
        sed 's/_NET_WM_STATE_//g; s/,//g'
}

# pixel ID X Y: the colour of a pixel of the window's client area as "r,g,b" (read from the window
# itself: a rootless X server, as on Wayland, has no picture of its root window).
pixel() {
    import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
        sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# pointer ARGS...: xdotool on the display that takes the pointer and the keys: the tool's own, or
# the X server a nested compositor's window lives in (same coordinates: its one output is there
# at 0,0). nested_pointer set: the pointer the tool sees is that compositor's, which follows this
# one (whether the tool is a client of the nested X server or, natively, of the compositor).
pointer() {
    [ -z "${nested_pointer:-}" ] || join_nested_pointer
    DISPLAY="${input_display:-$DISPLAY}" xdotool "$@"
}

# join_nested_pointer: a nested compositor's pointer made to stand where the host's does, once.
# Weston's x11 backend moves its own pointer by the steps the host pointer takes, not to where the
# host pointer is, and the two start apart: every move and click would land off by that much
# (seen: a click on the tool's button landed some hundred pixels up and left of it, on the
# desktop). Both stop at the screen's edges, so a move into one corner and then into the other
# leaves them at the same place, and from then on they go together.
join_nested_pointer() {
    [ -z "${nested_pointer_joined:-}" ] || return 0
    nested_pointer_joined=1
    local w h
    read -r w h < <(DISPLAY=$input_display xdotool getdisplaygeometry)
    DISPLAY=$input_display xdotool mousemove 0 0 sleep 0.1 mousemove $((w - 1)) $((h - 1)) sleep 0.1
}

# drag X Y DX DY: presses the left button at (X, Y), holds it, moves by (DX, DY) in slow steps
# (some managers start no resize from one jump or from a quick press) and lets go.
drag() {
    local x=$1 y=$2 dx=$3 dy=$4 step
    pointer mousemove "$x" "$y"
    sleep 0.3
    pointer mousedown 1
    sleep 0.3
    for step in 1 2 3 4 5 6 7 8 9 10; do
        pointer mousemove "$((x + dx * step / 10))" "$((y + dy * step / 10))"
        sleep 0.08
    done
    sleep 0.3
    pointer mouseup 1
    sleep 0.5
}

# gone ID: the window is no longer mapped.
gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
