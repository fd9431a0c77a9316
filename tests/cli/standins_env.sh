# The shared start of the end-to-end scripts that play against the stand-in servers on loopback. Source it
# (after `set -euo pipefail`) with the script's arguments: drillrun, drill-standins, the assets folder. It
# sets $drillrun, $standins, $assets, a scratch folder $dir removed at exit with any stand-ins still
# running ($pid), and fail().
drillrun="$1"
standins="$2"
assets="$3"
dir="$(mktemp -d)"
pid=""
cleanup() { [[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Copies the assets to $dir/assets with every endpoint moved to a loopback port nothing listens on ($port),
# so runs in parallel never meet each other's stand-ins.
assets_on_free_port() {
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 12000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
    done
    cp -r "$assets" "$dir/assets"
    grep -rl "127.0.0.1:8787" "$dir/assets" | xargs sed -i "s/127.0.0.1:8787/127.0.0.1:$port/g"
}

# Stops the stand-ins if they run (SIGTERM: they print their request counts to $dir/standins.log).
stop_standins() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    pid=""
}

# (Re)starts the stand-ins on $port with the remote values file $1 and any further options; returns once
# they serve.
start_standins() {
    stop_standins
    "$standins" --port "$port" --remote-values "$@" > "$dir/standins.log" 2>&1 &
    pid=$!
    for _ in $(seq 50); do grep -q "remote configuration" "$dir/standins.log" 2>/dev/null && return; sleep 0.1; done
    fail "the stand-ins did not start: $(cat "$dir/standins.log")"
}
