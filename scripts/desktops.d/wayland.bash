# wayland.bash: the matrix's checks of the tool as a native Wayland client (QT_QPA_PLATFORM=wayland),
# where it draws its windows' title bars itself: on weston's x11 backend inside an Xvfb, whose
# pointer reaches weston's clients, and, without pointer or picture, on weston's headless backend,
# KWin's virtual one and mutter's headless one. Nothing outside the client tells a Wayland
# window's place or size, so the windows are judged from the compositor's picture (the Xvfb's
# root window), from what the client was told and asked (WAYLAND_DEBUG) and from what the tool's
# own title bars report (the test build's QQLOOKUP_TEST_TITLE_BARS). Sourced by scripts/desktops.

# The tool's title bar as it draws it: its height, the bottom line by which a window's top edge is
# found in the picture (the only long one-pixel line of that colour), and its button slots from
# the window's right edge (close, maximise, minimise), each framed in white.
bar_height=22 bar_line='#376206' slot_size=18 slot_gap=2 slot_margin=3
slot_names=(close maximise minimise)

# shot FILE: the compositor's picture, the pointer out of the way in the panel's empty middle.
shot() {
    pointer mousemove 640 12
    sleep 0.4
    import -window root "$1"
}

# settled_shot FILE: the picture once it has stopped changing below the panel (weston fades its
# desktop in at start).
settled_shot() {
    local previous="$dir/settling.png"
    shot "$previous"
    for _ in $(seq 40); do
        sleep 0.5
        shot "$1"
        [ -z "$(changed_box "$previous" "$1")" ] && return 0
        cp "$1" "$previous"
    done
}

# bar_runs PNG: "x y w" of every title bar of the tool's in the picture (its bottom line).
bar_runs() {
    convert "$1" -fill black +opaque "$bar_line" -fill white -opaque "$bar_line" \
        -define connected-components:verbose=true -connected-components 4 null: 2>/dev/null |
        awk '$NF ~ /255,255,255|white/ { split($2, g, /[x+]/); if (g[2] == 1 && g[1] >= 100) print g[3], g[4], g[1] }'
}

# new_run BEFORE.png AFTER.png: the title bar in AFTER that BEFORE did not have.
new_run() { comm -13 <(bar_runs "$1" | sort) <(bar_runs "$2" | sort) | head -n1; }

# bar_buttons PNG X Y W: the buttons the picture shows on the bar whose bottom line is at (X, Y),
# W wide, by the white frame of each slot, named as the tool's hook names them, left to right.
bar_buttons() {
    local png=$1 right=$(($2 + $4)) y=$(($3 - bar_height / 2)) k x shown=()
    for k in 0 1 2; do
        x=$((right - slot_margin - slot_size * (k + 1) - slot_gap * k))
        if convert "$png" -crop "1x1+$x+$y" -depth 8 txt:- 2>/dev/null | grep -q '#FFFFFF'; then
            shown=("${slot_names[$k]}" "${shown[@]}")
        fi
    done
    local IFS=,
    echo "${shown[*]}"
}

# hook_line TITLE: the last line the tool's title bars wrote for the window of that title:
# "buttons WxH bar-height maximised".
hook_line() {
    awk -F'\t' -v t="$1" '$1 == t { l = $2 " " $3 " " $4 " " $5 } END { if (l != "") print l }' \
        "$dir/bars" 2>/dev/null
}

has_bar() { [ -n "$(hook_line "$1")" ]; }

# check_native_buttons D NAME TITLE WANT PNG RUN: the buttons of the window's title bar as the
# tool's widgets have them and as the picture shows them.
check_native_buttons() {
    local d=$1 name=$2 hook seen=
    hook=$(hook_line "$3" | awk '{print $1}')
    local judged="widgets and picture"
    if [ $# -ge 8 ]; then
        seen=$(bar_buttons "$5" "$6" "$7" "$8")
    else
        seen=$4 judged="widgets; no picture here"
    fi
    if [ "$hook" = "$4" ] && [ "$seen" = "$4" ]; then
        report "$d" "$name buttons" pass "$4 ($judged)"
    else
        report "$d" "$name buttons" FAIL "widgets: ${hook:-no title bar drawn by the tool}; picture: ${seen:-none}; wanted $4"
    fi
}

# yellow_at PNG X Y: whether the pixel is the yellow of the main and fortune windows' label.
yellow_at() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | grep -q '#FFFF00'; }

# last_configure: "w h" of the last configure the compositor sent the tool with a size in it.
last_configure() {
    sed -n 's/.*xdg_toplevel@[0-9]*\.configure(\([1-9][0-9]*\), \([0-9]*\), .*/\1 \2/p' \
        "$dir/tool.log" | tail -n1
}

# The proof: weston's own terminal, a window that may be resized. Sets grip, the offset from the
# corner of the window's picture (its shadow included) at which a drag resizes it, if any.
prove_native() {
    local d=$1 none="$dir/none.png" now="$dir/now.png" box offset term
    grip=
    settled_shot "$none"
    weston-terminal >"$dir/terminal.log" 2>&1 &
    term=$!
    started "$term"
    for _ in $(seq 30); do
        sleep 0.5
        shot "$now"
        box=$(changed_box "$none" "$now")
        [ -n "$box" ] && break
    done
    if [ -z "$box" ]; then
        report "$d" proof FAIL "weston-terminal showed no window: $(head -c 300 "$dir/terminal.log")"
        return 1
    fi
    settled_shot "$now"
    box=$(changed_box "$none" "$now")
    for offset in 0 -8 -16 -20 -24 -28 -32; do
        if drag_corner_changes "$box" "$offset"; then grip=$offset; break; fi
    done
    kill "$term" 2>/dev/null || true
    sleep 1
    local resizes=no
    [ -n "$grip" ] && resizes="yes, $grip px off the corner"
    report "$d" proof info "a corner drag resizes: $resizes"
}

# main_box PNG: "x y w h" of the main window, the one window on the desktop, from its picture.
main_box() {
    local w h x y
    read -r w h x y < <(changed_box "$dir/none.png" "$1")
    [ -n "${w:-}" ] && echo "$x $y $w $h"
}

# label_in_place PNG "x y w h": the main window's label is where its client puts it, below the bar.
label_in_place() {
    local lx ly
    read -r lx ly _ <<<"$main_label"
    read -r x y _ _ <<<"$2"
    yellow_at "$1" $((x + lx)) $((y + bar_height + ly))
}

run_native_checks() {
    local d=$1 now="$dir/now.png" status=0
    prove_native "$d" || return 1
    settled_shot "$dir/none.png"
    QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client QQLOOKUP_TEST_TITLE_BARS="$dir/bars" start_tool
    check_native_notice "$d" || return 1
    check_native_main "$d" || status=1
    check_native_pet "$d" || status=1
    check_native_fortune "$d" || status=1
    return $status
}

check_native_notice() {
    local d=$1 now="$dir/now.png" box run w h
    if ! wait_for 60 has_bar "$notice_title"; then
        report "$d" notice FAIL "no notice with a title bar of the tool's: $(grep -v '^\[' "$dir/tool.log" | tail -n3 | tr '\n' ' ')"
        return 1
    fi
    sleep 1
    shot "$now"
    read -r w h x y < <(changed_box "$dir/none.png" "$now") || true
    run=$(bar_runs "$now" | head -n1)
    local hooked
    hooked=$(hook_line "$notice_title" | awk '{print $2}')
    # Had the toolkit framed the window as well, the picture would be larger than the window.
    if [ "${w:-0}x${h:-0}" = "$hooked" ] && [ "$run" = "$x $((y + bar_height - 1)) $w" ]; then
        report "$d" "notice frame" pass "$hooked, the tool's title bar its only frame"
    else
        report "$d" "notice frame" FAIL "the picture shows ${w:-nothing}x${h:-} at ${x:-}, ${y:-}, the window is $hooked, bar ${run:-none}"
    fi
    # shellcheck disable=SC2086
    check_native_buttons "$d" notice "$notice_title" close "$now" $run
    check_decoration "$d"
    pointer key Return
}

# check_decoration D: the tool asks the compositor for no decoration of its own: it creates no
# decoration object, so the window stays client-side, where the compositor offers the protocol
# or not.
check_decoration() {
    local d=$1 offered=no asked
    grep -q 'global(.*"zxdg_decoration_manager_v1"' "$dir/tool.log" && offered=yes
    # xdg-decoration, and KDE's older protocol for the same (whose manager announces a default
    # mode of its own for each decoration object made)
    asked=$(grep -m1 -e get_toplevel_decoration -e 'zxdg_toplevel_decoration_v1@[0-9]*\.set_mode' \
        -e 'org_kde_kwin_server_decoration_manager@[0-9]*\.create' "$dir/tool.log" || true)
    if [ -n "$asked" ]; then
        report "$d" "server decoration" FAIL "the tool asked for a decoration mode: $asked"
    else
        report "$d" "server decoration" pass "none asked for (the compositor offers xdg-decoration: $offered)"
    fi
}

check_native_main() {
    local d=$1 now="$dir/now.png" box= before round status=0
    for _ in $(seq 60); do
        sleep 0.5
        shot "$now"
        box=$(main_box "$now")
        [ -n "$box" ] && label_in_place "$now" "$box" && break
        box=
    done
    # The notice may still be fading out.
    [ -n "$box" ] && settled_shot "$now" && box=$(main_box "$now")
    if [ -z "$box" ]; then
        report "$d" main FAIL "no main window: $(grep -v '^\[' "$dir/tool.log" | tail -n3 | tr '\n' ' ')"
        return 1
    fi
    local x y w h
    read -r x y w h <<<"$box"
    if [ "$w $h" = "$main_size" ]; then
        report "$d" "main outer size" pass "$w x $h, its label in place"
    else
        report "$d" "main outer size" FAIL "$w x $h"
        status=1
    fi
    # shellcheck disable=SC2086
    check_native_buttons "$d" main "$main_title" minimise,maximise,close "$now" $x $((y + bar_height - 1)) $w
    # A drag on the corner, just inside and on it, and on the right edge.
    if [ -z "$grip" ]; then
        report "$d" "main drag" n/a "a drag resizes no window here"
    else
        local from after resized=
        for from in "$((x + w - 1)) $((y + h - 1))" "$((x + w - 2)) $((y + h - 2))" "$((x + w)) $((y + h))" \
            "$((x + w - 1)) $((y + h / 2))"; do
            # shellcheck disable=SC2086
            drag $from 60 50
            shot "$now"
            after=$(main_box "$now")
            [ "$after" != "$box" ] && { resized="$after by a drag at $from"; break; }
        done
        if [ -z "$resized" ]; then
            report "$d" "main drag" pass "stays $w x $h"
        else
            report "$d" "main drag" FAIL "$box became $resized"
            return 1
        fi
    fi
    # A drag on the title moves it, as it is.
    drag $((x + 60)) $((y + 8)) -100 -60
    shot "$now"
    before=$(main_box "$now")
    if [ "$before" = "$((x - 100)) $((y - 60)) $w $h" ]; then
        report "$d" "main title drag" pass "moved to ${before% * *}"
    else
        report "$d" "main title drag" FAIL "$box became ${before:-nothing}"
        status=1
    fi
    read -r x y w h <<<"$before"
    # Maximised by its button, by a double click on the title and by the button again; restored
    # the same way each time.
    local max_at="$((x + w - slot_margin - slot_size - slot_gap - slot_size / 2)) $((y + bar_height / 2))"
    local title_at="$((x + 60)) $((y + bar_height / 2))" maximised configured
    for round in 1 2 3; do
        if [ $round = 2 ]; then
            # shellcheck disable=SC2086
            pointer mousemove $title_at click --repeat 2 --delay 80 1
        else
            # shellcheck disable=SC2086
            pointer mousemove $max_at click 1
        fi
        maximised=
        for _ in $(seq 20); do
            sleep 0.3
            shot "$now"
            maximised=$(window_box "$now")
            [ -n "$maximised" ] && [ "$maximised" != "$before" ] && label_in_place "$now" "$maximised" && break
            maximised=
        done
        configured=$(last_configure)
        local mx my mw mh
        read -r mx my mw mh <<<"${maximised:-0 0 0 0}"
        # The work area is what the compositor sizes a maximised window to: the output less its
        # panel, which lies along the top.
        if [ "$mw $mh" != "${configured:-none}" ] || [ "$mx" != 0 ] || [ $((my + mh)) != 1024 ] ||
            [ "$(hook_line "$main_title" | awk '{print $4}')" != 1 ]; then
            report "$d" "main maximise" FAIL "round $round: ${maximised:-not maximised, or its label not in place}, configured ${configured:-never}"
            return 1
        fi
        if [ $round = 2 ]; then
            # shellcheck disable=SC2086
            pointer mousemove $((mx + 60)) $((my + bar_height / 2)) click --repeat 2 --delay 80 1
        else
            pointer mousemove $((mx + mw - slot_margin - slot_size - slot_gap - slot_size / 2)) \
                $((my + bar_height / 2)) click 1
        fi
        if ! wait_for 5 restored_to "$before"; then
            report "$d" "main restore" FAIL "round $round: $(main_box "$now"), was $before"
            return 1
        fi
    done
    report "$d" "main maximise" pass "to $mw x $mh at $mx,$my (the compositor's size), label in place; by button and double click"
    report "$d" "main restore" pass "to $before"
    main_at=$before
    return $status
}
# window_box PNG: "x y w h" of the one window on the desktop, its top edge found by its title bar
# (the picture below the panel alone would cut off a window that reaches into the panel's rows).
window_box() {
    local x y w bottom bx by bw bh
    read -r x y w < <(bar_runs "$1" | head -n1) || return 0
    read -r bw bh bx by < <(changed_box "$dir/none.png" "$1") || return 0
    bottom=$((by + bh))
    y=$((y - bar_height + 1))
    echo "$x $y $w $((bottom - y))"
}
restored_to() {
    shot "$dir/now.png"
    [ "$(main_box "$dir/now.png")" = "$1" ]
}

# open_native NAME TITLE CLIENT_X CLIENT_Y: clicks the main window's button and waits for the
# window of that title; sets opened_run to its title bar ("x y w").
open_native() {
    local name=$1 title=$2 x y before="$dir/before-$1.png" now="$dir/now.png"
    read -r x y _ _ <<<"$main_at"
    shot "$before"
    pointer mousemove $((x + $3)) $((y + bar_height + $4)) click 1
    opened_run=
    if ! wait_for 30 has_bar "$title"; then
        report "$d" "$name" FAIL "no $name window: $(grep -v '^\[' "$dir/tool.log" | tail -n3 | tr '\n' ' ')"
        return 1
    fi
    for _ in $(seq 20); do
        sleep 0.5
        shot "$now"
        opened_run=$(new_run "$before" "$now")
        [ -n "$opened_run" ] && return 0
    done
    report "$d" "$name" FAIL "its title bar is not in the picture"
    return 1
}

check_native_pet() {
    local d=$1 now="$dir/now.png" run size status=0
    [ -n "${main_at:-}" ] || return 1
    # shellcheck disable=SC2086
    open_native pet "" $pet_button || return 1
    run=$opened_run
    local x y w
    read -r x y w <<<"$run"
    size=$(hook_line "" | awk '{print $2}')
    if [ "$size" = "${pet_size/ /x}" ] && [ "$w" = "${pet_size%% *}" ]; then
        report "$d" "pet outer size" pass "$size"
    else
        report "$d" "pet outer size" FAIL "the window is $size, its title bar $w wide"
        status=1
    fi
    # shellcheck disable=SC2086
    check_native_buttons "$d" pet "" close "$now" $run
    # Neither a drag on its corner nor a double click on its title changes it.
    local top=$((y - bar_height + 1)) h=${pet_size##* }
    [ -n "$grip" ] && drag $((x + w - 1)) $((top + h - 1)) 60 50
    pointer mousemove $((x + 60)) $((top + bar_height / 2)) click --repeat 2 --delay 80 1
    sleep 1
    shot "$now"
    if [ "$(hook_line "" | awk '{print $2, $4}')" = "${pet_size/ /x} 0" ] &&
        bar_runs "$now" | grep -qx "$run"; then
        report "$d" "pet refuses resize" pass "a corner drag and a double click on its title leave it $size"
    else
        report "$d" "pet refuses resize" FAIL "now $(hook_line "" | awk '{print $2 ", maximised " $4}')"
        status=1
    fi
    pointer key Escape
    sleep 1
    return $status
}

fortune_maximised() {
    [ "$(hook_line "$fortune_title" | awk '{print $2, $4}')" = "$(last_configure | tr ' ' x) 1" ]
}

check_native_fortune() {
    local d=$1 now="$dir/now.png" run x y w
    [ -n "${main_at:-}" ] || return 1
    # shellcheck disable=SC2086
    open_native fortune "$fortune_title" $fortune_button || return 1
    run=$opened_run
    read -r x y w <<<"$run"
    # shellcheck disable=SC2086
    check_native_buttons "$d" fortune "$fortune_title" minimise,maximise,close "$now" $run
    pointer mousemove $((x + w - slot_margin - slot_size - slot_gap - slot_size / 2)) \
        $((y - bar_height / 2)) click 1
    if ! wait_for 5 fortune_maximised; then
        report "$d" "fortune maximise" FAIL "$(hook_line "$fortune_title"), configured $(last_configure)"
        return 1
    fi
    sleep 0.5
    shot "$now"
    local mrun my
    mrun=$(bar_runs "$now" | awk '$3 == 1280' | head -n1)
    read -r _ my _ <<<"${mrun:-0 0 0}"
    pointer mousemove $((1280 - slot_margin - slot_size - slot_gap - slot_size / 2)) \
        $((my - bar_height / 2)) click 1
    sleep 1
    shot "$now"
    if [ -n "$mrun" ] && bar_runs "$now" | grep -qx "$run" &&
        [ "$(hook_line "$fortune_title" | awk '{print $2, $4}')" = "${fortune_size/ /x} 0" ]; then
        report "$d" "fortune maximise" pass "to $(last_configure | tr ' ' x), restored to $fortune_size at ${run% *}"
    else
        report "$d" "fortune maximise" FAIL "maximised bar ${mrun:-not seen}, now $(hook_line "$fortune_title")"
        return 1
    fi
}

# start_headless_weston DIR SOCKET: weston's headless backend, with no pointer and no picture to
# take: the checks that need neither, quick enough for the test command.
start_headless_weston() {
    weston --backend=headless-backend.so --width=1280 --height=1024 --socket="$2" --idle-time=0 \
        >"$1/wm.log" 2>&1 &
    started $!
    export WAYLAND_DISPLAY=$2 XDG_SESSION_TYPE=wayland
    wait_for 20 test -S "$XDG_RUNTIME_DIR/$2"
}

# start_native_kwin DIR SOCKET: KWin's virtual backend without Xwayland: a compositor that offers
# xdg-decoration, for the same checks. (A copy of the binary where a container refuses Debian's
# file capability on it, as for kwin-wayland.)
start_native_kwin() {
    local kwin=kwin_wayland
    "$kwin" --version >/dev/null 2>&1 || { cp "$(command -v kwin_wayland)" "$1/kwin_wayland"; kwin="$1/kwin_wayland"; }
    "$kwin" --virtual --width 1280 --height 1024 --socket "$2" >"$1/wm.log" 2>&1 &
    started $!
    export WAYLAND_DISPLAY=$2 XDG_SESSION_TYPE=wayland
    wait_for 30 test -S "$XDG_RUNTIME_DIR/$2"
}

# start_native_mutter DIR SOCKET: GNOME's mutter headless without Xwayland, a compositor that
# decorates no Wayland client.
start_native_mutter() {
    mutter --wayland --no-x11 --headless --virtual-monitor 1280x1024 --wayland-display="$2" \
        >"$1/wm.log" 2>&1 &
    started $!
    export WAYLAND_DISPLAY=$2 XDG_SESSION_TYPE=wayland
    wait_for 30 test -S "$XDG_RUNTIME_DIR/$2"
}

# size_limits TITLE: "min|max" as the client gave them to the compositor for the toplevel of that
# title (the toolkit sends them before the title, and again whenever they change, until the
# toplevel is destroyed and its id free for the next).
size_limits() {
    awk -v want="set_title(\"$1\")" '
        function arg(name,    v) { v = $0; sub(".*" name "[(]", "", v); sub(/[)].*/, "", v); return v }
        match($0, /xdg_toplevel@[0-9]+[.]/) {
            id = substr($0, RSTART, RLENGTH)
            if (index($0, ".set_min_size(")) min[id] = arg("set_min_size")
            if (index($0, ".set_max_size(")) max[id] = arg("set_max_size")
            if (index($0, want)) mine = id
            else if (id == mine && index($0, ".destroy(")) mine = ""
            if (id == mine) limits = min[id] "|" max[id]
        }
        END { print limits }' "$dir/tool.log" | tr -d ' '
}

# The notice goes as by OK (the test build's QQLOOKUP_TEST_BOXES), since nothing here can press
# a key; what each window's title bar has and what the client asks of the compositor are checked.
run_headless_checks() {
    local d=$1 status=0 name title want size limits
    QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client QQLOOKUP_TEST_TITLE_BARS="$dir/bars" \
        QQLOOKUP_TEST_BOXES="$dir/boxes" start_tool
    # name  title  buttons  size  whether the compositor may resize it (for maximise)
    local rows=("notice|$notice_title|close|-|fixed"
                "main|$main_title|minimise,maximise,close|${main_size/ /x}|maximisable")
    for row in "${rows[@]}"; do
        IFS='|' read -r name title want size kind <<<"$row"
        if ! wait_for 60 has_bar "$title"; then
            report "$d" "$name" FAIL "no $name with a title bar drawn by the tool: $(grep -v '^\[' "$dir/tool.log" | tail -n3 | tr '\n' ' ')"
            return 1
        fi
        sleep 1
        check_native_buttons "$d" "$name" "$title" "$want"
        local got
        got=$(hook_line "$title" | awk '{print $2}')
        [ "$size" = - ] && size=$got
        limits=$(size_limits "$title")
        # Fixed: the same minimum and maximum. Maximisable: its own size as the minimum, no maximum.
        local wanted_limits="${size/x/,}|${size/x/,}"
        [ "$kind" = maximisable ] && wanted_limits="${size/x/,}|0,0"
        if [ "$got" = "$size" ] && [ "$limits" = "$wanted_limits" ]; then
            report "$d" "$name size" pass "$got, $kind (min|max $limits)"
        else
            report "$d" "$name size" FAIL "$got, min|max $limits; wanted $size, $wanted_limits"
            status=1
        fi
        [ "$name" = notice ] && check_decoration "$d"
    done
    return $status
}
