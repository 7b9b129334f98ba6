#!/usr/bin/env bash
# The isolated environment that try.sh and the whole-program checks run the
# program in: private settings and data, and a private temporary folder, so
# its single-instance key (a file in the temporary folder) cannot collide
# with a real instance of the program started from the same shell.
# Usage: isolated_env_test.sh <source dir>
set -euo pipefail
source=$1
root=$(mktemp -d /tmp/zav-isolated-XXXXXX)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export TMPDIR=/tmp
. "$source/scripts/isolated-env.sh"
zav_isolated_env "$root/env" 12345

[ "$TMPDIR" = "$root/env/tmp" ] || fail "TMPDIR is $TMPDIR, not the private folder"
[ -d "$TMPDIR" ] || fail "the private temporary folder was not made"
[ "$(stat -c %a "$TMPDIR")" = 700 ] || fail "the private temporary folder is open to others"
grep -q "^ip_adress=127.0.0.1$" "$XDG_CONFIG_HOME/ZAV GmbH/ZAV Ergometer Software.conf" \
  || fail "the settings do not point the link at 127.0.0.1"
grep -q "zav_isolated_env" "$source/scripts/try-session.sh" \
  || fail "try.sh's session does not use the isolated environment"
echo "1 passed, 0 failed"
