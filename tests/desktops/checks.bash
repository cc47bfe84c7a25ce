# checks.bash: the checks the desktop matrix makes on each desktop, against the real executable
# ($exe), as a user would see it. Sourced by tests/desktops/run.

# The windows as defined: outer size, title, and a control to look for (a label's client-area
# point and colour), by which the controls are seen in their places.
main_size="310 308" pet_size="511 469" fortune_size="557 440"
main_title="号码百宝箱  青禾软件站" fortune_title="QQ号码吉凶测试  青禾软件站 " notice_title="信息："
main_label="262 225 255,255,0"     # 标签5, red on yellow, at 176,224 88 x 16: its right end
fortune_label="198 385 255,255,0"  # 标签2, red on yellow, at 16,384 184 x 16: its right end
pet_button="224 41" fortune_button="224 113"
# The managers that give every normal window and dialog a minimise function whatever it asks
# (openbox lets no Motif hint take buttons away, KWin reads no Motif minimise): only a menu or
# toolbar type, or under KWin a window that Alt+Tab passes over, goes without it.
minimise_always="openbox openbox-scale2 kwin_x11 kwin-wayland"

# start_tool: the tool ($exe), its opener a recorder, its pages on loopback; sets tool_pid. The
# caller's environment goes with it (VAR=VALUE start_tool).
start_tool() {
    env PATH="$root/tests/support/fake-bin:$PATH" LANG=C.UTF-8 \
        QQLOOKUP_TEST_SETTING_PORTAL_HOST=127.0.0.1:9 \
        QQLOOKUP_TEST_SETTING_FORTUNE_URL=about:blank "$exe" >"$dir/tool.log" 2>&1 &
    tool_pid=$!
    started "$tool_pid"
}

# The proofs, made once a desktop with a resizable window of another program: whether the
# manager lets a client place itself (its outermost window where the client asked), and where on
# a frame's corner a drag resizes, if anywhere (some managers grip inside the border, some just
# outside it). Without them a check could pass because nothing can happen.
prove_desktop() {
    local d=$1 id pid x y w h before offset
    places=no grip=
    # Started a second time if its window does not show: on a loaded machine a manager that is
    # still setting itself up can lose the first one.
    for _ in 1 2; do
        xmessage -geometry 300x200+100+80 "proof" >/dev/null 2>"$dir/xmessage.log" &
        pid=$!
        started "$pid"
        id=$(wait_for 15 xdotool search --onlyvisible --class Xmessage | head -n1) || true
        [ -n "$id" ] && break
        kill "$pid" 2>/dev/null || true
    done
    [ -n "$id" ] || { report "$d" proof FAIL "no xmessage window: $(head -c 200 "$dir/xmessage.log")"; return 1; }
    sleep 0.5
    # Where the client asked for: its outermost window, its published frame or the client itself.
    wait_for 3 at_requested_place "$id" && places=yes
    for offset in -2 0 1; do
        read -r x y w h < <(frame_geometry "$id")
        before=$(client_geometry "$id" | awk '{print $3, $4}')
        drag $((x + w - 1 + offset)) $((y + h - 1 + offset)) 60 50
        if [ "$(client_geometry "$id" | awk '{print $3, $4}')" != "$before" ]; then
            grip=$offset
            break
        fi
    done
    kill "$pid" 2>/dev/null || true
    local resizes=no
    [ -n "$grip" ] && resizes="yes, $grip px off the corner"
    report "$d" proof info "a client may place itself: $places; a corner drag resizes: $resizes"
}

at_requested_place() {
    case " $(outermost_window "$1" | awk '{print $1, $2}') $(frame_geometry "$1" | awk '{print $1, $2}') $(client_geometry "$1" | awk '{print $1, $2}')" in
        *" 100 80"*) return 0 ;;
    esac
    return 1
}

# outermost_window ID: "x y w h" of the window's ancestor just below the root (the frame the
# manager wraps it in, or the window itself).
outermost_window() {
    local id=$1 parent root
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    while :; do
        parent=$(xwininfo -children -id "$id" 2>/dev/null | awk '/Parent window id:/ {print $4}')
        [ -z "$parent" ] || [ "$((parent))" = "$((root))" ] && break
        id=$parent
    done
    client_geometry "$id"
}

extents_width() { local l r t b; read -r l r t b < <(frame_extents "$1"); echo $((l + r)); }
extents_height() { local l r t b; read -r l r t b < <(frame_extents "$1"); echo $((t + b)); }

# check_outer D NAME ID W H: the outer size (client plus the published frame) as defined, and the
# window centred on the work area where the manager lets a client place itself.
check_outer() {
    local d=$1 name=$2 id=$3 W=$4 H=$5 ax ay aw ah want got ok=1
    read -r ax ay aw ah < <(work_area)
    want="$((ax + (aw - W) / 2)) $((ay + (ah - H) / 2)) $W $H"
    # The frame and the place settle once the window is mapped.
    wait_for 5 test_geometry "$id" "$want" "$places" || true
    got=$(frame_geometry "$id")
    read -r _ _ gw gh <<<"$got"
    if [ "$gw $gh" = "$W $H" ]; then
        report "$d" "$name outer size" pass "$gw x $gh (frame $(frame_extents "$id"))"
    else
        report "$d" "$name outer size" FAIL "$gw x $gh, client $(client_geometry "$id" |
            awk '{print $3 " x " $4}'), frame $(frame_extents "$id")"
        ok=0
    fi
    if [ "$places" != yes ]; then
        report "$d" "$name centred" n/a "the manager places windows itself (at ${got% * *})"
    elif [ "${got% * *}" = "${want% * *}" ]; then
        report "$d" "$name centred" pass "at ${got% * *}"
    else
        report "$d" "$name centred" FAIL "at ${got% * *}, centred is ${want% * *}"
        ok=0
    fi
    [ $ok = 1 ]
}
test_geometry() {
    local got
    got=$(frame_geometry "$1")
    if [ "$3" = yes ]; then [ "$got" = "$2" ]; else [ "${got#* * }" = "${2#* * }" ]; fi
}

# check_title D NAME ID TITLE: the title as the manager reads it, in _NET_WM_NAME and in WM_NAME
# (COMPOUND_TEXT, which xprop turns into the locale's UTF-8).
check_title() {
    local d=$1 name=$2 id=$3 title=$4 net legacy
    net=$(xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = //p')
    legacy=$(LANG=C.UTF-8 xprop -id "$id" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([A-Z_]*) = //p')
    local want="\"$title\""
    [ -z "$title" ] && want=""
    if [ "$net" = "$want" ] && [ "$legacy" = "$want" ]; then
        report "$d" "$name title" pass "${want:-(none)}"
    else
        report "$d" "$name title" FAIL "_NET_WM_NAME ${net:-(none)}, WM_NAME ${legacy:-(none)}"
    fi
}

# check_buttons D NAME ID min|nomin: the actions the manager allows the window: minimise and
# maximise as defined, the close box always.
check_buttons() {
    local d=$1 name=$2 id=$3 wanted=$4 actions problems=()
    actions=$(allowed_actions "$id" | tr '\n' ' ')
    if [ -z "$actions" ]; then
        report "$d" "$name buttons" n/a "the manager publishes no allowed actions"
        return 0
    fi
    has() { [[ " $actions " == *" $1 "* ]]; }
    has CLOSE || problems+=("no close")
    if [ "$wanted" = nomin ] && has MINIMIZE && [[ " $minimise_always " == *" $d "* ]]; then
        report "$d" "$name buttons" n/a "the manager offers minimise on every normal window and dialog; no hint takes it away (only a menu, toolbar or, under KWin, utility type would): $actions"
        return 0
    fi
    if [ "$wanted" = min ]; then
        has MINIMIZE || problems+=("no minimise")
        has MAXIMIZE_HORZ && has MAXIMIZE_VERT || problems+=("no maximise")
    else
        has MINIMIZE && problems+=("minimise")
        { has MAXIMIZE_HORZ || has MAXIMIZE_VERT; } && problems+=("maximise")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        report "$d" "$name buttons" pass "$actions"
    else
        report "$d" "$name buttons" FAIL "${problems[*]}: $actions"
    fi
}

# check_refuses_maximise D NAME ID: asked to maximise (as wmctrl asks), a window without maximise
# keeps its size: some managers maximise whatever the window offers.
check_refuses_maximise() {
    local d=$1 name=$2 id=$3 before after
    if ! xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; then
        report "$d" "$name refuses maximise" n/a "no manager here maximises by _NET_WM_STATE"
        return 0
    fi
    before=$(frame_geometry "$id")
    wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz
    # A manager that maximises it anyway is asked to put it back: that takes a round trip or two,
    # longer on a loaded machine, so the window is watched for a while rather than looked at once.
    local tries=0
    sleep 0.5
    after=$(frame_geometry "$id")
    while [ "$after" != "$before" ] && [ $((tries += 1)) -le 20 ]; do
        sleep 0.25
        after=$(frame_geometry "$id")
    done
    if [ "$after" = "$before" ]; then
        report "$d" "$name refuses maximise" pass "stays $before"
    else
        report "$d" "$name refuses maximise" FAIL "maximised to $after"
        wmctrl -i -r "$id" -b remove,maximized_vert,maximized_horz
        return 1
    fi
}

# check_drag D NAME ID: a drag on the frame's corner and on its right edge leaves the size as it is.
check_drag() {
    local d=$1 name=$2 id=$3 x y w h before after from
    if [ -z "$grip" ]; then
        report "$d" "$name drag" n/a "a drag resizes no window here"
        return 0
    fi
    read -r x y w h < <(frame_geometry "$id")
    before=$(client_geometry "$id" | awk '{print $3, $4}')
    for from in "$((x + w - 1 + grip)) $((y + h - 1 + grip))" "$((x + w - 1 + grip)) $((y + h / 2))"; do
        # shellcheck disable=SC2086
        drag $from 60 50
        after=$(client_geometry "$id" | awk '{print $3, $4}')
        if [ "$after" != "$before" ]; then
            report "$d" "$name drag" FAIL "resized from $before to $after by a drag at $from"
            return 1
        fi
    done
    report "$d" "$name drag" pass "stays $before"
}

# check_maximise D NAME ID LABEL: maximised (by _NET_WM_STATE, as wmctrl asks) to the work area
# with the label in its place, restored to exactly the old frame; three times, as a user would.
check_maximise() {
    local d=$1 name=$2 id=$3 lx ly colour before area round seen maximised
    read -r lx ly colour <<<"$4"
    if ! xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; then
        report "$d" "$name maximise" n/a "no manager here maximises by _NET_WM_STATE"
        return 0
    fi
    before=$(frame_geometry "$id")
    area=$(work_area)
    # A manager that publishes neither its work area nor its frames leaves only "larger than
    # before" to compare with.
    local exact=yes
    if ! xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='; then
        [ "$(frame_extents "$id")" = "0 0 0 0" ] && exact=no
    fi
    for round in 1 2 3; do
        wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz
        if ! wait_for 5 test_maximised "$id" "$area" "$exact" "$before"; then
            report "$d" "$name maximise" FAIL "round $round: $(frame_geometry "$id") [$(wm_state "$id")], work area $area"
            return 1
        fi
        sleep 0.3
        maximised=$(frame_geometry "$id")
        seen=$(pixel "$id" "$lx" "$ly")
        if [ "$seen" != "$colour" ]; then
            report "$d" "$name maximise" FAIL "round $round: the label is not in its place ($seen)"
            return 1
        fi
        wmctrl -i -r "$id" -b remove,maximized_vert,maximized_horz
        if ! wait_for 5 test_restored "$id" "$before"; then
            report "$d" "$name restore" FAIL "round $round: $(frame_geometry "$id") [$(wm_state "$id")], was $before"
            return 1
        fi
    done
    if [ $exact = yes ]; then
        report "$d" "$name maximise" pass "to $area, controls in place"
    else
        report "$d" "$name maximise" pass "to $(echo "$maximised" | awk '{print $3 " x " $4}') (the manager publishes no work area), controls in place"
    fi
    report "$d" "$name restore" pass "to $before"
}
# test_frame ID AREA: the frame is the work area, or covers it with no more than its borders
# beyond it (IceWM moves a maximised window's borders off the screen).
test_frame() {
    local x y w h ax ay aw ah l r t b
    read -r x y w h < <(frame_geometry "$1")
    read -r ax ay aw ah <<<"$2"
    read -r l r t b < <(frame_extents "$1")
    [ "$x" -le "$ax" ] && [ "$y" -le "$ay" ] && [ $((x + w)) -ge $((ax + aw)) ] &&
        [ $((y + h)) -ge $((ay + ah)) ] && [ "$x" -ge $((ax - l)) ] && [ "$y" -ge $((ay - t)) ] &&
        [ $((x + w)) -le $((ax + aw + r)) ] && [ $((y + h)) -le $((ay + ah + b)) ]
}
test_maximised() {
    local w h bw bh
    if [ "$3" = yes ]; then test_frame "$1" "$2"; return; fi
    read -r _ _ w h < <(frame_geometry "$1")
    read -r _ _ bw bh <<<"$4"
    [ "$w" -gt "$bw" ] && [ "$h" -gt "$bh" ]
}
test_restored() { [ "$(frame_geometry "$1")" = "$2" ] && [[ "$(wm_state "$1")" != *MAXIMIZED* ]]; }

# click_in ID X Y: a click at (X, Y) of the window's client area, once the window's display has
# the pointer over it. A nested compositor may keep the pointer on a window that has just gone for
# a while (weston kept it on the closed pet window for most of a second) and give the click to
# nothing.
click_in() {
    local cx cy
    read -r cx cy _ _ < <(client_geometry "$1")
    pointer mousemove $((cx + $2)) $((cy + $3))
    click_missed=
    wait_for 5 pointer_over "$1" $((cx + $2)) $((cy + $3)) ||
        click_missed=" (the display never had the pointer over the window)"
    pointer click 1
}
# pointer_over ID X Y: moves the pointer off (X, Y) by a pixel and back (a compositor tells a
# window of the pointer when it moves) and says whether the window's display has it over ID or
# over the frame that holds ID.
pointer_over() {
    local under root
    pointer mousemove $(($2 + 1)) "$3" mousemove "$2" "$3"
    under=$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')
    # The root holds every window: the pointer over it is over none of them.
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    [ -n "$under" ] && [ "$((under))" != "$((root))" ] || return 1
    [ "$under" = "$(($1))" ] || xwininfo -tree -id "$under" 2>/dev/null | grep -qi "$(printf '0x%x ' "$(($1))")"
}

# dismiss ID: Enter in the start-up notice; succeeds once it is gone.
dismiss() {
    xdotool windowactivate "$1" 2>/dev/null || true
    sleep 0.2
    pointer key Return 2>/dev/null || true
    wait_for 10 gone "$1" || { xdotool key --window "$1" Return 2>/dev/null; wait_for 10 gone "$1"; }
}

run_checks() {
    local d=$1 notice main pet status=0
    prove_desktop "$d" || return 1
    local reference=
    if [ -n "${QT_SCALE_FACTOR:-}" ]; then
        # The notice at scale 1 first: at scale 2 it is to be twice that, its text on one line.
        QT_SCALE_FACTOR=1 start_tool
        notice=$(wait_window "$tool_pid" 60)
        [ -n "$notice" ] && sleep 0.5 && reference=$(client_geometry "$notice" | awk '{print $3, $4}')
        kill "$tool_pid" 2>/dev/null || true
        wait "$tool_pid" 2>/dev/null || true
    fi
    start_tool
    notice=$(wait_window "$tool_pid" 60)
    if [ -z "$notice" ]; then
        report "$d" notice FAIL "the tool showed no window: $(tail -n3 "$dir/tool.log" | tr '\n' ' ')"
        return 1
    fi
    sleep 0.5
    check_title "$d" notice "$notice" "$notice_title" || status=1
    check_buttons "$d" notice "$notice" nomin || status=1
    if [ -n "$reference" ]; then
        local rw rh w h
        read -r rw rh <<<"$reference"
        read -r _ _ w h < <(client_geometry "$notice")
        # One line more would add two lines' height of the doubled text.
        if [ "$h" -le $((2 * rh + 6)) ] && [ "$w" -ge $((2 * rw - 6)) ]; then
            report "$d" "notice one line" pass "$w x $h at scale 2, $rw x $rh at 1"
        else
            report "$d" "notice one line" FAIL "$w x $h at scale 2, $rw x $rh at 1"
            status=1
        fi
    fi
    dismiss "$notice" || { report "$d" notice FAIL "Enter did not dismiss it"; return 1; }
    # At scale 2 the notice is what can go wrong; the windows' sizes are checked at scale 1.
    [ -n "$reference" ] && return $status
    main=$(wait_window "$tool_pid" 30 "$notice")
    [ -n "$main" ] || { report "$d" main FAIL "no main window after the notice"; return 1; }
    # shellcheck disable=SC2086
    check_window "$d" main "$main" $main_size "$main_title" "$main_label" || status=1
    # shellcheck disable=SC2086
    if open_from_main pet $pet_button "$main"; then
        pet=$opened
        # shellcheck disable=SC2086
        check_window "$d" pet "$pet" $pet_size "" - || status=1
        # Closed by Esc, as a user would, before the fortune button is clicked beneath it.
        xdotool windowactivate "$pet" 2>/dev/null || xdotool windowfocus "$pet" 2>/dev/null || true
        sleep 0.2
        pointer key Escape 2>/dev/null || true
        wait_for 10 gone "$pet" || report "$d" "pet Esc" FAIL "Esc did not close it" || status=1
    else
        status=1
    fi
    # shellcheck disable=SC2086
    if open_from_main fortune $fortune_button "$main" ${pet:-}; then
        # shellcheck disable=SC2086
        check_window "$d" fortune "$opened" $fortune_size "$fortune_title" "$fortune_label" ||
            status=1
    else
        status=1
    fi
    return $status
}

# check_window D NAME ID W H TITLE LABEL: every check of a window of the tool; LABEL "-" for one
# without minimise and maximise, else the label looked for in its place when maximised.
check_window() {
    local d=$1 name=$2 id=$3 status=0
    check_outer "$d" "$name" "$id" "$4" "$5" || status=1
    check_title "$d" "$name" "$id" "$6" || status=1
    if [ "$7" = - ]; then
        check_buttons "$d" "$name" "$id" nomin || status=1
        check_refuses_maximise "$d" "$name" "$id" || status=1
        check_drag "$d" "$name" "$id" || status=1
    else
        check_buttons "$d" "$name" "$id" min || status=1
        check_drag "$d" "$name" "$id" || status=1
        check_maximise "$d" "$name" "$id" "$7" || status=1
    fi
    return $status
}

# open_from_main NAME BUTTON KNOWN_ID...: clicks the main window's button and waits for the window
# it opens, one that is none of KNOWN_ID; sets opened, or says that none came.
open_from_main() {
    local name=$1 x=$2 y=$3
    shift 3
    xdotool windowactivate "$main" 2>/dev/null || true
    sleep 0.3
    click_in "$main" "$x" "$y"
    [ -n "${QQL_DESKTOPS_SHOTS:-}" ] && DISPLAY="${input_display:-$DISPLAY}" import -window root "$QQL_DESKTOPS_SHOTS/$d-$name.png"
    opened=$(wait_window "$tool_pid" 30 "$@")
    [ -n "$opened" ] && return 0
    report "$d" "$name" FAIL "no $name window$click_missed: $(tail -n3 "$dir/tool.log" | tr '\n' ' ')"
}
