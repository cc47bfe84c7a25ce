# Sourced by scripts that need a static page server on loopback:
#   start_page_server FOLDER LOG  serves FOLDER on 127.0.0.1 at a free port, in the background,
#                                 its request log in LOG, and sets page_port; fails loudly when
#                                 the server never says its port.
start_page_server() {
    local folder=$1 log=$2
    # Unbuffered, so that the port and every request reach the log as they happen.
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$folder" >"$log" 2>&1 &
    page_port=
    for _ in $(seq 100); do
        page_port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$log" | awk 'NR == 1')
        [ -n "$page_port" ] && return 0
        sleep 0.1
    done
    echo "page server: no port after 10 s: $(tail -3 "$log")" >&2
    return 1
}
