#!/usr/bin/env bash
# Checks commit messages: a subject of at most 72 characters, a blank line,
# then a body that says what changed and why.
#
#   scripts/check-commit-message.sh FILE          a message in a file (the commit-msg hook)
#   scripts/check-commit-message.sh --range A..B  every commit of a range, e.g. main..HEAD
#
# Lines that git drops from a message it is given (comments, and all below
# the scissors line of `git commit -v`) are not counted. Merge commits and
# the fixup!/squash!/amend! commits that an autosquash folds away need no body.
set -euo pipefail
max_subject=72

# Prints what is wrong with the message on standard input; nothing when it
# is in order.
problems() {
  local lines=() line
  while IFS= read -r line || [[ -n $line ]]; do
    [[ $line == "# ------------------------ >8 ------------------------" ]] && break
    [[ $line == \#* ]] && continue
    lines+=("${line%$'\r'}")
  done
  # Blank lines at the end are dropped by git too.
  while [[ ${#lines[@]} -gt 0 && -z "${lines[-1]//[[:space:]]/}" ]]; do unset 'lines[-1]'; done
  local subject=${lines[0]:-}
  if [[ -z "${subject//[[:space:]]/}" ]]; then
    echo "the subject line is empty"
    return
  fi
  if [[ ${#subject} -gt $max_subject ]]; then
    echo "the subject has ${#subject} characters, more than $max_subject: say the rest in the body"
  fi
  [[ $subject =~ ^(Merge|fixup!|squash!|amend!)\  ]] && return
  if [[ ${#lines[@]} -lt 2 ]]; then
    echo "there is no body: after a blank line, say what changed and why"
  elif [[ -n "${lines[1]//[[:space:]]/}" ]]; then
    echo "the second line is not blank: the subject is one line, then a blank line, then the body"
  fi
}

status=0
if [[ ${1:-} == --range && $# -eq 2 ]]; then
  for commit in $(git rev-list --reverse "$2"); do
    found=$(git log -1 --format=%B "$commit" | problems)
    if [[ -n $found ]]; then
      echo "commit $(git log -1 --format='%h "%s"' "$commit" | cut -c1-90):" >&2
      sed 's/^/  /' <<<"$found" >&2
      status=1
    fi
  done
elif [[ $# -eq 1 && $1 != -* ]]; then
  found=$(problems <"$1")
  if [[ -n $found ]]; then
    echo "commit message:" >&2
    sed 's/^/  /' <<<"$found" >&2
    echo "(the message is kept in $1; \`git commit -e -F $1\` takes it up again)" >&2
    status=1
  fi
else
  echo "usage: $0 FILE | --range A..B" >&2
  exit 2
fi
exit $status
