#!/usr/bin/env bash
# Runs a Windows program of the Windows tree under Wine, headless, in a private
# 32-bit prefix: QUENLO_WINE_PREFIX, else wine-prefix in the current folder.
# The exit code is the program's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=${QUENLO_WINE_PREFIX:-$PWD/wine-prefix}
# shellcheck source=wine.sh
source "$here/wine.sh"
wine_available || { echo "wine-run: no 32-bit wine (scripts/wine.sh install)" >&2; exit 127; }
# Creating a prefix is slow and must happen once: concurrent tests wait for the first.
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  wine_prefix "$prefix"
) 9>"$prefix.lock"
exec env WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all DISPLAY="${QUENLO_WINE_DISPLAY:-}" \
    WINEDLLOVERRIDES="mscoree,mshtml=" wine "$@"
