# stop.bash: ending the processes a script started for itself (a display, its window manager, a
# bus). Sourced.

# stop_processes PID...: asks each to end (SIGTERM), the last started first, so that a window
# manager still has its display while it shuts down; one that has not ended 5 s later is killed.
# Some managers (fluxbox) can lock up for good in their own SIGTERM handler when it comes in the
# middle of a request to the X server, and a plain wait would then wait for ever.
stop_processes() {
    local i pid
    for ((i = $#; i >= 1; i--)); do
        pid=${!i}
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
