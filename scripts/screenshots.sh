#!/usr/bin/env bash
# Refreshes the README's pictures in docs/ on purpose (the tests never write
# into the source tree): runs the tests as scripts/test.sh does, with
# KV_SCREENSHOT_DIR pointing at a folder of the build, then copies over every
# picture docs/ holds that a test saved again. Extra arguments go to ctest
# (for example -R Viewer to refresh only the viewers' pictures); KV_SANITIZE
# and KV_JOBS as for scripts/test.sh.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case ${KV_SANITIZE:-ON} in
OFF | off | 0 | no) build=${BUILD_DIR:-$root/build/test-release} ;;
*) build=${BUILD_DIR:-$root/build/test} ;;
esac
shots=$build/screenshots-docs
rm -rf "$shots"
mkdir -p "$shots"
KV_SCREENSHOT_DIR=$shots "$root/scripts/test.sh" "$@"
status=$?
copied=0
for picture in "$root"/docs/*.png; do
    name=$(basename "$picture")
    if [ -f "$shots/$name" ]; then
        cp "$shots/$name" "$picture"
        copied=$((copied + 1))
    fi
done
echo "screenshots: $copied pictures of docs/ refreshed from $shots"
[ "$status" -eq 0 ] || echo "screenshots: some tests failed (ctest status $status); their pictures may be old" >&2
exit "$status"
