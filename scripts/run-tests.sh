#!/usr/bin/env bash
# Runs every test of a build headless (or those whose names match the
# regular expression given second, less those that match the third), with a
# private settings folder so that no dialog state leaks between runs. A
# test's name is its program's and its suite's: raster.Bitmap, app-xcb.WindowTest.
set -euo pipefail
build=${1:-build}
only=${2:-}
except=${3:-}
config_home=$(mktemp -d)
runtime_dir=$(mktemp -d)
chmod 700 "$runtime_dir"
trap 'rm -rf "$config_home" "$runtime_dir"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$config_home"
export XDG_RUNTIME_DIR="$runtime_dir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# RETRIES, where set, runs a failing test up to that many times in all.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" ${only:+-R "$only"} ${except:+-E "$except"} \
  ${RETRIES:+--repeat "until-pass:$RETRIES"}
