#!/usr/bin/env bash
# scripts/check-commit-message.sh on a table of messages: the status it must
# give each (0 in order, 1 refused).
set -euo pipefail
check=$(dirname "$0")/../../scripts/check-commit-message.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
long=$(printf 'x%.0s' {1..73})
failures=0
while IFS='|' read -r expected label message; do
  printf '%b' "$message" >"$work/message"
  status=0
  "$check" "$work/message" >/dev/null 2>&1 || status=$?
  if [[ $status != "$expected" ]]; then
    echo "FAILED: $label: status $status, expected $expected" >&2
    failures=$((failures + 1))
  fi
done <<EOF_CASES
0|subject, blank line, body|Subject\n\nWhat changed and why.\n
0|a subject of 72 characters|${long:1}\n\nBody.\n
1|a subject of 73 characters|$long\n\nBody.\n
1|no body|Subject only\n
1|only git's comments as body|Subject\n\n# Please enter the commit message\n
1|body right under the subject|Subject\nBody.\n
1|empty subject|\n\nBody.\n
1|only the diff below the scissors as body|Subject\n\n# ------------------------ >8 ------------------------\ndiff\n
0|comments between the lines|Subject\n# comment\n\nBody.\n
0|a fixup folded away needs no body|fixup! Subject\n
0|a merge needs no body|Merge branch 'topic'\n
1|a fixup with a long subject|fixup! $long\n
EOF_CASES
[[ $failures -eq 0 ]] && echo "commit-message: every case as expected"
exit $(( failures > 0 ))
