# managers.bash: the desktops of the matrix and how each is started headless, and the matrix's
# report lines. Sourced by tests/desktops/run.

# report DESKTOP CHECK RESULT DETAIL: one line of the matrix. RESULT is pass, FAIL, n/a or info.
report() {
    printf '%-15s %-26s %-5s %s\n' "$1" "$2" "$3" "${4:-}"
    [ "$3" != FAIL ]
}

# Processes started for the current desktop, ended (by their own ids) when it is done.
desktop_pids=()
started() { desktop_pids+=("$1"); }
end_desktop() {
    stop_processes "${desktop_pids[@]}"
    desktop_pids=()
}


# One row a desktop:  name  quick|slow  what it needs on PATH
desktop_table=(
    "none           quick  -"
    "twm            quick  twm"
    "openbox        quick  openbox"
    "openbox-scale2 quick  openbox"
    "icewm          quick  icewm"
    "fluxbox        quick  fluxbox"
    "xfwm4          quick  xfwm4"
    "metacity       quick  metacity"
    "kwin_x11       slow   kwin_x11"
    "mutter         slow   mutter"
    "mutter-wayland slow   mutter"
    "kwin-wayland   slow   kwin_wayland"
    "weston         slow   weston"
)
desktops=()
for row in "${desktop_table[@]}"; do desktops+=("${row%% *}"); done

desktop_field() {
    local row
    for row in "${desktop_table[@]}"; do
        read -r -a f <<<"$row"
        [ "${f[0]}" = "$1" ] && { echo "${f[$2]}"; return 0; }
    done
    return 1
}
known_desktop() { desktop_field "$1" 0 >/dev/null; }
is_quick() { [ "$(desktop_field "$1" 1)" = quick ]; }

# start_x11_manager NAME DIR: starts the window manager on the current display and waits until it
# has taken over; before then a window would map without a frame.
start_x11_manager() {
    local name=$1 dir=$2
    mkdir -p "$dir/home"
    case $name in
        none) return 0 ;;
        twm)
            # Its own placement would wait for a click for every window that gives no position.
            { cat /etc/X11/twm/system.twmrc 2>/dev/null; echo RandomPlacement; } >"$dir/home/.twmrc"
            HOME="$dir/home" twm >"$dir/wm.log" 2>&1 &
            started $!
            wait_for 10 twm_ready
            return
            ;;
        openbox*) HOME="$dir/home" openbox --sm-disable >"$dir/wm.log" 2>&1 & ;;
        icewm) HOME="$dir/home" icewm >"$dir/wm.log" 2>&1 & ;;
        fluxbox) HOME="$dir/home" fluxbox >"$dir/wm.log" 2>&1 & ;;
        xfwm4) HOME="$dir/home" xfwm4 --compositor=off --sm-client-disable >"$dir/wm.log" 2>&1 & ;;
        metacity) HOME="$dir/home" metacity --sm-disable --no-composite >"$dir/wm.log" 2>&1 & ;;
        kwin_x11) HOME="$dir/home" QT_QPA_PLATFORM=xcb kwin_x11 >"$dir/wm.log" 2>&1 & ;;
        mutter) HOME="$dir/home" mutter --x11 --sm-disable >"$dir/wm.log" 2>&1 & ;;
        *) echo "desktops: no X11 manager $name" >&2; return 1 ;;
    esac
    started $!
    wait_for 20 wm_check_published
}
twm_ready() { xwininfo -root -children 2>/dev/null | grep -q ' children:'; }

# run_desktop NAME: one desktop of the matrix, from start to tear-down.
run_desktop() {
    local name=$1 dir status=0 need
    need=$(desktop_field "$name" 2)
    if [ "$need" != - ] && ! command -v "$need" >/dev/null; then
        report "$name" start n/a "$need is not installed (scripts/deps --test installs it)"
        return 0
    fi
    dir=$(mktemp -d)
    (
        trap end_desktop EXIT
        export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" QT_QPA_PLATFORM=xcb
        mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
        unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_FONT_DPI QT_SCREEN_SCALE_FACTORS
        case $name in
            mutter-wayland | kwin-wayland | weston)
                start_wayland_desktop "$name" "$dir" ||
                    { report "$name" start FAIL "$(tail -n3 "$dir/wm.log" 2>/dev/null | tr '\n' ' ')"; exit 1; }
                ;;
            *)
                start_xvfb "$dir" || { report "$name" start FAIL "Xvfb did not start"; exit 1; }
                start_session_bus "$dir" || { report "$name" start FAIL "no D-Bus session"; exit 1; }
                start_x11_manager "$name" "$dir" ||
                    { report "$name" start FAIL "$(tail -n3 "$dir/wm.log" | tr '\n' ' ')"; exit 1; }
                ;;
        esac
        [ "$name" = openbox-scale2 ] && export QT_SCALE_FACTOR=2
        run_checks "$name"
    ) || status=1
    rm -rf "$dir"
    return $status
}

# start_wayland_desktop NAME DIR: a Wayland compositor headless with Xwayland; sets DISPLAY (the
# Xwayland display the tool runs on), XAUTHORITY where it needs one, WAYLAND_DISPLAY and
# XDG_SESSION_TYPE as a Wayland session has them, and input_display, the X display that takes the
# pointer (Xwayland itself, or the Xvfb that weston's window lives in, with nested_pointer set).
start_wayland_desktop() {
    local name=$1 dir=$2 socket="qql-$$-$RANDOM"
    unset QT_QPA_PLATFORM
    start_session_bus "$dir" || return 1
    # A command the compositor starts once Xwayland is up, which writes down what it was given.
    printf '#!/bin/sh\nenv >"%s/session.env.tmp" && mv "%s/session.env.tmp" "%s/session.env"\nexec sleep 3600\n' \
        "$dir" "$dir" "$dir" >"$dir/report"
    chmod +x "$dir/report"
    case $name in
        mutter-wayland)
            mutter --wayland --headless --virtual-monitor 1280x1024 --wayland-display="$socket" \
                -- "$dir/report" >"$dir/wm.log" 2>&1 &
            started $!
            ;;
        kwin-wayland)
            # Debian gives kwin_wayland a file capability that a container may refuse to honour
            # ("Operation not permitted"); a copy without it runs the same.
            local kwin=kwin_wayland
            "$kwin" --version >/dev/null 2>&1 || { cp "$(command -v kwin_wayland)" "$dir/kwin_wayland"; kwin="$dir/kwin_wayland"; }
            "$kwin" --virtual --xwayland --width 1280 --height 1024 --socket "$socket" \
                "$dir/report" >"$dir/wm.log" 2>&1 &
            started $!
            ;;
        weston)
            # Under weston's headless backend Xwayland has no pointer: its x11 backend, in an Xvfb.
            start_xvfb "$dir" || return 1
            input_display=$DISPLAY nested_pointer=1
            weston --backend=x11-backend.so --xwayland --width=1280 --height=1024 \
                --socket="$socket" --idle-time=0 >"$dir/wm.log" 2>&1 &
            started $!
            export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland
            wait_for 20 grep -q 'listening on display' "$dir/wm.log" || return 1
            DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/wm.log" | head -n1)
            export DISPLAY
            # Xwayland starts with its first client; weston's own window manager then takes over.
            wait_for 20 wm_check_published || return 1
            return 0
            ;;
    esac
    wait_for 60 test -s "$dir/session.env" || return 1
    DISPLAY=$(sed -n 's/^DISPLAY=//p' "$dir/session.env")
    XAUTHORITY=$(sed -n 's/^XAUTHORITY=//p' "$dir/session.env")
    export DISPLAY WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland
    if [ -n "$XAUTHORITY" ]; then export XAUTHORITY; else unset XAUTHORITY; fi
    input_display=$DISPLAY
    wait_for 20 wm_check_published
}
