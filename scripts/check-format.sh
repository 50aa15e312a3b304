#!/usr/bin/env bash
# Checks that the project's own C++ sources are formatted as .clang-format
# says, with Debian 12's clang-format 14, and lists the files that are not:
#
#   scripts/check-format.sh          fails, listing every unformatted file
#   scripts/check-format.sh --fix    formats them in place (`make format`)
#
# The sources are the .cpp and .h files git tracks or would track (new ones
# included), so build folders and whatever .gitignore leaves out are never read.
# Another clang-format version breaks some lines otherwise: this one is the
# reference.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
format=$(command -v clang-format-14 || command -v clang-format || true)
[[ -n $format ]] || { echo "check-format: clang-format is not installed (make format installs it)" >&2; exit 2; }
version=$("$format" --version)
[[ $version =~ version\ 14\. ]] || echo "check-format: $version is not clang-format 14; its lines may differ" >&2

mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if [[ $fix == 1 ]]; then
  printf '%s\0' "${sources[@]}" | xargs -0 -r -n 20 -P "$(nproc)" "$format" -i --style=file
  echo "check-format: formatted ${#sources[@]} files"
  exit 0
fi
# One file a call, so that each unformatted file is named once.
mapfile -t unformatted < <(printf '%s\0' "${sources[@]}" |
  xargs -0 -r -P "$(nproc)" -I{} sh -c '"$1" --dry-run -Werror --style=file "$2" >/dev/null 2>&1 || echo "$2"' _ "$format" {} |
  sort)
if [[ ${#unformatted[@]} -gt 0 ]]; then
  echo "check-format: ${#unformatted[@]} of ${#sources[@]} files are not formatted as .clang-format says (make format mends them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format: all ${#sources[@]} C++ sources are formatted"
