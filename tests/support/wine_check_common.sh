# Shared by the Wine install checks: sourced after scripts/wine.sh, with $work set.
# Without a 32-bit wine the check fails, or is skipped (exit 77) where a developer asked
# for that knowingly; then it starts an empty work folder with a prefix in it, and gives
# the helpers the checks use.

# shellcheck source=missing_tool.sh
source "$(dirname "${BASH_SOURCE[0]}")/missing_tool.sh"
wine_available || missing_tool "no 32-bit wine (install it with scripts/wine.sh install)"

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

fail() { echo "FAIL: $*"; exit 1; }
# A Unix path as the Z: path that wine resolves back to it.
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

msiexec_logged() { # msiexec_logged LOG ARGS...
  local log=$1; shift
  local rc=0
  wine_msiexec "$prefix" "$@" /qn /l*v "$(winpath "$log")" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "msiexec $* returned $rc; end of $log:"
    iconv -f UTF-16 -t UTF-8 "$log" 2>/dev/null | tail -40 || tail -40 "$log" || true
    fail "msiexec $1 failed"
  fi
}

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
registered() { wine_run "$prefix" reg query "$uninstall_key\\$1" >/dev/null 2>&1; }
