#!/usr/bin/env bash
# Wine as a standard Windows Installer engine for package checks, headless.
#
#   wine.sh install                     install wine + wine32 (i386), skipping what is present
#   wine.sh available                   exit 0 when a 32-bit wine can run msiexec
#   wine.sh prefix DIR                  create a fresh 32-bit prefix in DIR (if not there yet)
#   wine.sh msiexec DIR ARGS...         run msiexec ARGS in prefix DIR, wait for it to settle
#   wine.sh path DIR 'C:\Program Files' print the Unix path of a Windows path in prefix DIR
#   wine.sh run DIR PROGRAM ARGS...     run any program (reg, cmd, ...) in prefix DIR
#
# Sourcing the file gives the same as functions: wine_install, wine_available, wine_prefix,
# wine_msiexec, wine_unix_path, wine_run.
#
# No display is needed: with DISPLAY empty wine falls back to its null driver, and /qn keeps
# msiexec from creating any window.

wine_install() {
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  local missing=()
  local p
  for p in wine wine32:i386; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  # Recommends would pull fonts, sound and GStreamer stacks that msiexec never touches.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

wine_available() {
  command -v wine >/dev/null 2>&1 || return 1
  # Only the 32-bit loader is installed by wine_install; a 64-bit-only wine cannot
  # create the win32 prefixes these checks use.
  [ -x /usr/lib/wine/wine ] || return 1
}

# Every wine call goes through here: one prefix, no display, no debug chatter, and no
# attempt to fetch the Mono and Gecko add-ons (there is no network for it, and msiexec
# needs neither).
_wine_env() {
  local prefix=$1; shift
  env WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all DISPLAY= \
      WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
}

wine_prefix() {
  local prefix=$1
  [ -n "$prefix" ] || { echo "wine_prefix: no directory given" >&2; return 2; }
  case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
  if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    _wine_env "$prefix" wineboot --init >/dev/null 2>&1 || {
      echo "wine_prefix: wineboot failed in $prefix" >&2; return 1; }
    _wine_env "$prefix" wineserver -w
  fi
}

wine_msiexec() {
  local prefix=$1; shift
  case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
  wine_prefix "$prefix" || return
  local rc=0
  _wine_env "$prefix" wine msiexec "$@" || rc=$?
  # msiexec returns before the installer service has written everything out.
  _wine_env "$prefix" wineserver -w
  return "$rc"
}

wine_run() {
  local prefix=$1; shift
  case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
  wine_prefix "$prefix" || return
  local rc=0
  _wine_env "$prefix" wine "$@" || rc=$?
  _wine_env "$prefix" wineserver -w
  return "$rc"
}

wine_unix_path() {
  local prefix=$1 winpath=$2
  case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
  _wine_env "$prefix" winepath -u "$winpath" 2>/dev/null
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  cmd=${1:-}
  shift || true
  case $cmd in
    install)   wine_install ;;
    available) wine_available ;;
    prefix)    wine_prefix "$@" ;;
    msiexec)   wine_msiexec "$@" ;;
    path)      wine_unix_path "$@" ;;
    run)       wine_run "$@" ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
fi
