#!/usr/bin/env bash
# Sets up the machine, builds the project and runs every test.
#   KV_JOBS      parallel build and test jobs (default: the number of cores)
#   KV_SANITIZE  ON (default): a Debug build with AddressSanitizer and
#                UndefinedBehaviorSanitizer, in build/test; OFF: the build a
#                user or packager makes (RelWithDebInfo, no sanitizers), in
#                build/test-release, so the two builds never overwrite each other
#   KV_TARGETS   build only these targets (space-separated; default: all)
#   BUILD_DIR    the build folder (default: as KV_SANITIZE says)
# Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

case ${KV_SANITIZE:-ON} in
ON | on | 1 | yes) sanitize=ON type=Debug build=${BUILD_DIR:-$root/build/test} ;;
OFF | off | 0 | no) sanitize=OFF type=RelWithDebInfo build=${BUILD_DIR:-$root/build/test-release} ;;
*)
    echo "test.sh: KV_SANITIZE is ON or OFF, not '$KV_SANITIZE'" >&2
    exit 2
    ;;
esac
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$type -DKV_SANITIZE=$sanitize "${launcher[@]}" >/dev/null
jobs=${KV_JOBS:-$(nproc)}
targets=()
[ -n "${KV_TARGETS:-}" ] && read -ra targets <<<"--target $KV_TARGETS"
cmake --build "$build" --parallel "$jobs" "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure --timeout 300 --parallel "$jobs" "$@"
