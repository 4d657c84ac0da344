#!/usr/bin/env bash
# Starts the workstation against the bundled test server and its sample
# databases: sets up the machine, builds both programs (without sanitizers),
# starts the test server on a copy of testserver/data and the workstation in a
# start folder of its own with a client ini that points at it.
#   KVORN_PORT   the test server's port (default 6666)
#   KVORN_HOME   the workstation's start folder (default build/run/home)
#   KV_JOBS      parallel build jobs (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build=${BUILD_DIR:-$root/build/run}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_TESTS=OFF \
    -DKV_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "${KV_JOBS:-$(nproc)}" --target kvorn kvorn-testserver

port=${KVORN_PORT:-6666}
home=${KVORN_HOME:-$build/home}
mkdir -p "$home"
# The workstation reads its message file from its start folder, in code page 1251.
iconv -f UTF-8 -t CP1251 "$root/testserver/data/system/KVORNMSG.TXT" >"$home/KVORNMSG.TXT"
printf '[Main]\r\nServerIP=127.0.0.1\r\nServerPort=%s\r\nUserName=LIBRARIAN\r\nKvornMsg=KVORNMSG.TXT\r\nFontSize=2\r\n' \
    "$port" >"$home/ckvornk.ini"

"$build/testserver/kvorn-testserver" "$root/testserver/data" --port "$port" --log "$home/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
sleep 0.5
kill -0 "$server" 2>/dev/null || { echo "the test server did not start: see $home/server.log" >&2; exit 1; }

echo "Test server on 127.0.0.1:$port (log: $home/server.log). Sign in as LIBRARIAN, password lib."
cd "$home"
"$build/app/kvorn"
