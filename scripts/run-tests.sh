#!/usr/bin/env bash
# Runs every test of a build headless, with a private settings folder so
# that no dialog state leaks between runs.
set -euo pipefail
build=${1:-build}
config_home=$(mktemp -d)
runtime_dir=$(mktemp -d)
chmod 700 "$runtime_dir"
trap 'rm -rf "$config_home" "$runtime_dir"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$config_home"
export XDG_RUNTIME_DIR="$runtime_dir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
