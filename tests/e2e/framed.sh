#!/usr/bin/env bash
# Runs the driver's framed tests inside a Wine virtual desktop, where Wine draws the
# frames, and takes the screenshots. A virtual desktop rewrites the display settings
# of its prefix, so this runs in an environment of its own, started and stopped here.
#
#   framed.sh WINENV STATE DRIVER_EXE SCREENSHOT_DIR
set -euo pipefail
winenv=$1 state=$2 driver=$3 shots=$4
mkdir -p "$shots" "$state"
# Wine reads a drive path without a root ("Z:build\x") as relative to the drive's
# current folder: the paths handed to Windows programs must be absolute.
state=$(cd "$state" && pwd)
shots=$(cd "$shots" && pwd)
case $driver in /*) ;; *) driver=$(cd "$(dirname "$driver")" && pwd)/$(basename "$driver") ;; esac
trap '"$winenv" stop "$state" >/dev/null 2>&1 || true' EXIT
# Wine takes the pointer only over its desktop window, and X starts the pointer at the
# centre of the screen: a screen this size has its centre inside both desktops below.
export VORNELIX_XVFB_SCREEN=1600x1200x24
# Under ctest the prefixes are ready (wine.framed.prefixes); else they are made here.
"$winenv" start "$state" 96 144

winpath() { # absolute Unix path: the same path on Wine's drive Z:
  local p=$1
  case $p in
    /*) echo "Z:${p//\//\\}" ;;
    *) echo "framed: not an absolute path: $p" >&2; return 1 ;;
  esac
}

failed=0
for dpi in 96 144; do
  case $dpi in
    96) size=1100x800 ;;
    144) size=1500x1100 ;;
  esac
  shot=$shots/vornelix-$dpi
  report=$state/framed-$dpi.xml
  rm -f "$shot.ready" "$shot.png" "$report"
  # The driver ends itself on a test that hangs; the bound here is for a hang before or after its tests.
  VORNELIX_DPI=$dpi VORNELIX_FRAMED=1 VORNELIX_SHOT=$shot \
    timeout -k 10 170 "$winenv" run "$state" explorer "/desktop=vornelix$dpi,$size" "$(winpath "$driver")" \
    --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Framed.*' "--gtest_output=xml:$(winpath "$report")" &
  run=$!
  for _ in $(seq 1 600); do
    [ -f "$shot.ready" ] && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  if [ -f "$shot.ready" ]; then
    DISPLAY=$(cat "$state/display-$dpi") import -window root -crop "$size+0+0" +repage "$shot.tmp.png"
    mv "$shot.tmp.png" "$shot.png"
    echo "framed: screenshot $shot.png"
  else
    echo "framed: the driver never got to the screenshot at $dpi DPI"
  fi
  status=0
  wait "$run" || status=$?
  [ "$status" -lt 124 ] || echo "framed: the driver did not end within 170 s at $dpi DPI"
  if [ ! -f "$report" ]; then
    echo "framed: no report at $dpi DPI"
    failed=1
    continue
  fi
  # One line per test, then the failure messages.
  grep -o '<testcase name="[^"]*"[^>]*result="[^"]*"' "$report" | sed 's/^/framed: /' || true
  if grep -q '<failure' "$report" || ! grep -q '<testsuites tests="[1-9]' "$report"; then
    echo "framed: FAILED at $dpi DPI"
    sed -n '/<failure/,/<\/failure>/p' "$report"
    failed=1
  fi
done
exit $failed
