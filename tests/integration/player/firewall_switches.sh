#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer's switches against a machine hive: as its owner the two entries go in
# with every property and come out again, and a removal of what is not there writes
# nothing; as a normal user both switches change nothing and print nothing.
set -u
player=$1 home=$2
fail=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }

# The installer runs in the user's desktop session: the test's display stands for it.
[ -n "${DISPLAY:-}" ] || { echo "FAIL - no display to run the player on"; exit 1; }
rm -rf "$home"; mkdir -p "$home/owner/runtime" "$home/hklm"; chmod 700 "$home/owner/runtime"
chmod 755 "$home" "$home/hklm"
hive=$home/hklm/hklm.reg
folder=$(cd "$(dirname "$player")" && pwd)
# As root the web engine runs only without its sandbox, and says so; nothing else may show.
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(QTWEBENGINE_DISABLE_SANDBOX=1)
run_as_owner() {
  env -i PATH="$PATH" HOME="$home/owner" XDG_RUNTIME_DIR="$home/owner/runtime" DISPLAY="$DISPLAY" \
    XAUTHORITY="${XAUTHORITY:-}" "${sandbox[@]}" \
    VELMORIA_HKCU_DIR="$home/owner/hkcu" VELMORIA_HKLM_DIR="$home/hklm" "$player" "$@" 2>&1 |
    grep -vx 'Sandboxing disabled by user\.'
  return "${PIPESTATUS[0]}"
}
# The values of the entry whose key ends in the given path, in the order they stand.
entry() { tr -d '\r' <"$hive" | awk -v key="\\\\List\\\\$1]" 'index($0, key) && /^\[/ { on = 1; next } /^\[/ { on = 0 } on && NF'; }

run_as_owner -fadd >"$home/out" 2>&1; status=$?
check "-fadd ends with 0 and prints nothing" '[ $status -eq 0 ] && [ ! -s "$home/out" ]'
expected=$(printf '%s\n' '"Name"="Velmoria - Rare KLX Player"' "\"ProcessImageFileName\"=\"$folder/velmoria\"" \
  '"IPVersion"=dword:00000002' '"RemoteAddresses"="*"' '"scope"=dword:00000000' '"Enabled"=dword:ffffffff')
check "the program's entry holds every property in order" '[ "$(entry "$folder/velmoria")" = "$expected" ]'
entry "$folder/velmoria" | sed 's/^/  program entry: /'
check "the library's entry is named ... Core" \
  'entry "$folder/velmoria.rcc" | grep -qx "\"Name\"=\"Velmoria - Rare KLX Player Core\""'

run_as_owner -frem >"$home/out" 2>&1; status=$?
check "-frem ends with 0 and prints nothing" '[ $status -eq 0 ] && [ ! -s "$home/out" ]'
check "-frem takes both entries out" '! grep -q "$folder/velmoria" "$hive"'
before=$(stat -c '%i %Y %s' "$hive"; sha256sum <"$hive")
sleep 1.1
run_as_owner -frem >"$home/out" 2>&1; status=$?
check "removing entries that are not there writes nothing" \
  '[ $status -eq 0 ] && [ ! -s "$home/out" ] && [ "$(stat -c "%i %Y %s" "$hive"; sha256sum <"$hive")" = "$before" ]'

if [ "$(id -u)" -ne 0 ]; then
  echo "skip - the normal-user half needs root to become another user"
  exit $fail
fi
# A normal user: the machine hive belongs to root, holding the two entries already.
run_as_owner -fadd >/dev/null 2>&1
user=nobody
mkdir -p "$home/user/runtime"
# The user's own key to the display.
[ -n "${XAUTHORITY:-}" ] && cp "$XAUTHORITY" "$home/user/Xauthority"
chown -R "$user" "$home/user"; chmod 700 "$home/user/runtime"
before=$(ls -la --time-style=full-iso "$home/hklm"; sha256sum <"$hive")
as_user() {
  local hklm=$1; shift
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
    env -i PATH="$PATH" HOME="$home/user" XDG_RUNTIME_DIR="$home/user/runtime" DISPLAY="$DISPLAY" \
    XAUTHORITY="$home/user/Xauthority" \
    VELMORIA_HKCU_DIR="$home/user/hkcu" VELMORIA_HKLM_DIR="$hklm" "$player" "$@"
}
for sw in -fadd -frem; do
  as_user "$home/hklm" $sw >"$home/out" 2>&1
  status=$?
  check "as $user, $sw ends with 0 and prints nothing" '[ $status -eq 0 ] && [ ! -s "$home/out" ]'
  sed 's/^/  output: /' "$home/out" | head -5
  check "as $user, $sw changes nothing in the machine hive's folder" \
    '[ "$(ls -la --time-style=full-iso "$home/hklm"; sha256sum <"$hive")" = "$before" ]'
done
# The same run does reach the firewall: with a hive of the user's own, the entries go in.
as_user "$home/user/hklm" -fadd >/dev/null 2>&1
check "as $user with a hive of its own, -fadd does write" 'grep -q "Velmoria - Rare KLX Player Core" "$home/user/hklm/hklm.reg"'
exit $fail
