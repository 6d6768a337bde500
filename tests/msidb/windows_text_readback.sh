#!/usr/bin/env bash
# Text written through the database layer on Windows' msi.dll (under Wine), read back on
# this side by msitools: the package's code page, not our bytes, decides what a reader
# sees, so text handed to the ANSI functions would come back garbled here.
# Usage: windows_text_readback.sh WINE_RUN TEST_PROGRAM WORK_FOLDER
set -euo pipefail
wine_run=$1 program=$2 work=$3
# shellcheck source=../support/missing_tool.sh
source "$(dirname "$0")/../support/missing_tool.sh"
command -v msiinfo >/dev/null || missing_tool "no msiinfo (msitools)"

rm -rf "$work"
mkdir -p "$work"
package=$work/text.msi
QUENLO_TEXT_PACKAGE_COPY="Z:${package//\//\\}" \
  "$wine_run" "$program" --gtest_filter=Text.NonAsciiTableTextAndPackagePathSurvive
[ -f "$package" ] || { echo "FAIL: the test left no package in $package"; exit 1; }

greeting=$'Greeting\tGr\xc3\xbc\xc3\x9fe \xe2\x82\xac \xc3\xb1'
rows=$(msiinfo export "$package" Property | tr -d '\r')
grep -qxF "$greeting" <<<"$rows" || { echo "FAIL: no row '$greeting' in:"; echo "$rows"; exit 1; }
# msiinfo shows the summary information's text as stored: in the code page, 1252 here.
title=$'Title: Pr\xfcfung'
summary=$(msiinfo suminfo "$package")
LC_ALL=C grep -qxF "$title" <<<"$summary" || { echo "FAIL: no '$title' in:"; echo "$summary"; exit 1; }
echo "text written on msi.dll reads back in UTF-8"
