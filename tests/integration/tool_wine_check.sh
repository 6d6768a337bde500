#!/usr/bin/env bash
# Packages built by BuildFromFolder install, upgrade and uninstall with a standard Windows
# Installer engine (Wine's msiexec): version 1 puts the source tree on disk with its Start menu
# shortcut, version 2 replaces it (the older product removed, so a file that only version 1
# had is gone), and the removal of version 2 leaves nothing behind.
#
#   tool_wine_check.sh JAVA LIBRARY BUILDER_JAR BASEDIR WINE_SH WORKDIR
#
# Without a 32-bit wine the check fails (exit 77, a skip, only with QUENLO_ALLOW_SKIP=1).
set -euo pipefail
java=$1 library=$2 jar=$3 basedir=$4 wine_sh=$5 work=$6

# shellcheck source=../../scripts/wine.sh
source "$wine_sh"
# shellcheck source=../support/wine_check_common.sh
source "$(dirname "$0")/../support/wine_check_common.sh"

product_code() { msiinfo export "$1" Property | awk -F'\t' '$1 == "ProductCode" { print $2 }' | tr -d '\r'; }

product='Quenlo Tool Check'
build() { # build VERSION SOURCE PACKAGE
  "$java" -Dquenlo.library="$library" -cp "$jar" com.norvo.builder.tool.BuildFromFolder \
    --source "$2" --basedir "$basedir" --out "$work" --package "$3" --name "$product" \
    --manufacturer 'Quenlo tests' --version "$1" \
    --shortcut 'docs/Read Me First.txt' --shortcut-name 'Read Me' >"$work/$3.out" \
    || { cat "$work/$3.out"; fail "BuildFromFolder $3"; }
}

# Version 1: nested folders, long names that share an 8.3 stem, an empty folder, a 0-byte
# file, a binary file spanning cabinet blocks, and a file that version 2 drops.
v1=$work/src-v1
mkdir -p "$v1/bin" "$v1/config" "$v1/docs" "$v1/data/logs"
printf '@echo off\r\necho version 1\r\n' >"$v1/bin/app.cmd"
printf '[app]\r\nversion=1\r\n' >"$v1/config/application settings.ini"
printf 'Read me first.\r\n' >"$v1/docs/Read Me First.txt"
printf 'Read me later.\r\n' >"$v1/docs/Read Me Later.txt"
: >"$v1/data/zero.dat"
head -c 70000 /dev/urandom >"$v1/data/blob.bin"
printf 'only in version 1\r\n' >"$v1/obsolete.txt"

# Version 2: one file dropped, one changed, one added.
v2=$work/src-v2
cp -a "$v1" "$v2"
rm "$v2/obsolete.txt"
printf '[app]\r\nversion=2\r\n' >"$v2/config/application settings.ini"
printf 'new in version 2\r\n' >"$v2/docs/What is new.txt"

build 1.0.0 "$v1" v1.msi
build 1.1.0 "$v2" v2.msi
v1_product=$(product_code "$work/v1.msi")
v2_product=$(product_code "$work/v2.msi")
[ -n "$v1_product" ] && [ -n "$v2_product" ] || fail "no ProductCode in the packages"

wine_prefix "$prefix" || fail "cannot create a wine prefix"
appdir=$(wine_unix_path "$prefix" "C:\\Program Files\\$product")
[ -n "$appdir" ] || fail "winepath cannot map C:\\Program Files"
shortcut() { find "$prefix/drive_c" -name 'Read Me.lnk' -size +0 | head -n 1; }

msiexec_logged "$work/v1-install.log" /i "$(winpath "$work/v1.msi")"
registered "$v1_product" || fail "install did not register $v1_product"
diff -r "$v1" "$appdir" || fail "installed files differ from version 1's source tree"
[ -n "$(shortcut)" ] || fail "install did not create the Start menu shortcut"
echo "version 1 installed: files and folders equal the source tree, shortcut at $(shortcut)"

msiexec_logged "$work/v2-install.log" /i "$(winpath "$work/v2.msi")"
registered "$v2_product" || fail "upgrade did not register $v2_product"
! registered "$v1_product" || fail "upgrade did not remove the older product $v1_product"
diff -r "$v2" "$appdir" || fail "files after the upgrade differ from version 2's source tree"
[ -n "$(shortcut)" ] || fail "the upgrade lost the Start menu shortcut"
echo "version 2 replaced version 1: files and folders equal version 2's source tree"

msiexec_logged "$work/v2-uninstall.log" /x "$(winpath "$work/v2.msi")"
[ ! -e "$appdir" ] || fail "uninstall left $appdir: $(find "$appdir")"
[ -z "$(shortcut)" ] || fail "uninstall left the shortcut $(shortcut)"
! registered "$v2_product" || fail "uninstall left the registration of $v2_product"
echo "version 2 removed: no files, no shortcut, no registration"

# The prefix is large; the packages and logs stay for inspection.
rm -rf "$prefix"
echo "PASS: packages built by BuildFromFolder install, upgrade and uninstall with wine msiexec"
