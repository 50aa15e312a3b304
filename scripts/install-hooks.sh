#!/usr/bin/env bash
# Installs the project's git hooks into this clone (`make hooks`, once after
# cloning): commit-msg checks each new commit's message with
# scripts/check-commit-message.sh of the checkout being committed in. A
# commit-msg hook of your own is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
hooks=$(git rev-parse --git-path hooks)
hook=$hooks/commit-msg
marker="# grafedit: checks the commit message"
if [[ -e $hook ]] && ! grep -qF "$marker" "$hook"; then
  echo "install-hooks: $hook is your own; add to it: scripts/check-commit-message.sh \"\$1\"" >&2
  exit 1
fi
mkdir -p "$hooks"
cat >"$hook" <<HOOK
#!/bin/sh
$marker
# (installed by scripts/install-hooks.sh; a checkout without the script passes)
check="\$(git rev-parse --show-toplevel)/scripts/check-commit-message.sh"
[ -x "\$check" ] || exit 0
exec "\$check" "\$1"
HOOK
chmod +x "$hook"
echo "install-hooks: $hook checks every new commit's message"
