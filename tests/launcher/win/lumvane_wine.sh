#!/usr/bin/env bash
# lumvane.exe on a Wine desktop (a private Xvfb display, a fresh 32-bit prefix in which no Java
# runtime is registered), driven like a user drives it:
#   - it shows message 202 (found on screen by its text) beside its splash window, and its icon
#     appears in the notification area (Wine's tray window, with the icon's colours in it);
#   - a second start exits at once with code 0 and hands over to the first;
#   - Alt+"?" on its window opens the about box (accelerators 109);
#   - the icon's menu opens the about box (from its template) and, with "Exit", ends the program
#     with exit code 0, taking the icon away;
#   - with showSplashWindow=0 the window stays hidden until the icon is double-clicked;
#   - a start error of code 3 (no port) shows dialog 137 from its template; "View instructions"
#     opens the help page through the desktop's association and the dialog stays; OK ends the
#     program with 0.
# Screenshots are kept in the work folder; their paths are printed.
#
#   lumvane_wine.sh LUMVANE_EXE WINDOW_PROBE_EXE WORK_DIR SCRIPTS_DIR
set -uo pipefail
exe=$1 probe=$2 work=$3 scripts=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../scripts/wine.sh
source "$scripts/wine.sh"
# shellcheck source=../../support/missing_tool.sh
source "$here/../../support/missing_tool.sh"

wine_available || missing_tool "no 32-bit wine (install it with scripts/wine.sh install)"
for tool in Xvfb xwininfo xdotool import convert; do
  command -v "$tool" >/dev/null || missing_tool "$tool is not installed (scripts/deps.sh installs it)"
done

fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
xvfb_pid=

cleanup() {
  [ -n "${display:-}" ] && WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# Polls until the command succeeds; false after `seconds`.
wait_until() { # wait_until SECONDS COMMAND...
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.5
  done
}

# A display of our own: Xvfb picks a free number and writes it out once it listens.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_until 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=:$(head -1 "$work/display")
export DISPLAY=$display

on_desktop() { env WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all DISPLAY="$display" \
                   WINEDLLOVERRIDES="mscoree,mshtml=" "$@"; }
# The probe's answer, without the carriage returns of its Windows line ends.
ask_probe() { on_desktop wine "$probe" "$@" | tr -d '\r'; }
wine_prefix "$prefix" || fail "no Wine prefix"
if on_desktop wine reg query 'HKLM\Software\JavaSoft' >/dev/null 2>&1; then
  fail "the fresh prefix has a Java runtime registered"
fi

log_has() { grep -qF -- "$1" "$log" 2>/dev/null; }
running() { kill -0 "$launcher" 2>/dev/null; }
ended() { ! running; }
shot() { import -window root "$work/$1.png" && echo "screenshot: $work/$1.png"; }

# The tray window that Wine shows while icons are in it; its X id.
tray_window() { xwininfo -root -tree | awk '/"Wine System Tray"/ { print $1; exit }'; }
tray_shown() { local id; id=$(tray_window); [ -n "$id" ] && xwininfo -id "$id" | grep -q 'IsViewable'; }
tray_gone() { ! tray_shown; }
tray_geometry() { # x y width height of the tray window
  xwininfo -id "$(tray_window)" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                                      /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
# How many pixels of colour RRGGBB the screenshot holds inside the rectangle.
pixels_of() { # pixels_of PNG X Y W H RRGGBB
  convert "$1" -crop "$4x$5+$2+$3" +repage -format %c histogram:info:- |
    awk -v c="#$6" 'toupper($0) ~ toupper(c) { gsub(":", "", $1); n += $1 } END { print n + 0 }'
}
# Right-clicks the icon (the first one in the tray) and clicks item INDEX of COUNT in its menu.
choose_from_icon_menu() { # choose_from_icon_menu INDEX COUNT
  local x y w h
  read -r x y w h < <(tray_geometry)
  xdotool mousemove $((x + 10)) $((y + h / 2)) click 3
  local menu
  menu=$(ask_probe popup 30) || { shot menu-missing; fail "no menu opened on the icon"; }
  read -r x y w h <<<"$menu"
  shot "menu-$1"
  xdotool mousemove $((x + w / 2)) $((y + h * (2 * $1 - 1) / (2 * $2))) click 1
}

message_202="The program can not run. A suitable Java Machine is not installed on your computer. Please, install Sun Java Mashine and run the program again. Read Troubleshooting section from Read Me file for more details."
# A folder and a product name beyond ASCII: they must survive the way through the wide functions.
app="$work/Äpp ☕"
product="Prüfung ☕ 漢字"
mkdir -p "$app"
cp "$exe" "$app/lumvane.exe"
printf '[lumvane]\r\nproduct=%s\r\nshowSplashWindow=1\r\n' "$product" >"$app/lumvane.lvs"
log="$app/lumvane.log"

tray_shown && fail "a tray window is up before the program started"

# First start: no Java, so message 202 at once, with the splash and the icon.
on_desktop wine "$app/lumvane.exe" /llog >"$work/first.out" 2>&1 &
launcher=$!
found=$(ask_probe dialog 90 '*' "$message_202") || { shot no-message; fail "message 202 not on screen"; }
echo "message 202 on screen in a box titled ${found#dialog }"
wait_until 30 tray_shown || { shot no-tray; fail "no tray window with the icon"; }
shot message202
log_has "Sun JVM failed" || fail "the log does not tell that no Java VM was found"
log_has "Module Path:Z:${app//\//\\}\\" || fail "the log does not name the program's folder: $(head -3 "$log")"
log_has "Product:$product" || fail "the product name did not come through from the .lvs file"

read -r tx ty tw th < <(tray_geometry)
dark=$(pixels_of "$work/message202.png" "$tx" "$ty" "$tw" "$th" 1F4E79)
light=$(pixels_of "$work/message202.png" "$tx" "$ty" "$tw" "$th" 5B9BD5)
echo "tray window at $tx,$ty (${tw}x$th): $dark dark and $light light pixels of the icon"
((dark >= 10 && light >= 10)) || fail "the icon is not in the tray window"

style=$(ask_probe window "$product" "$product") || fail "no main window with class and title '$product'"
echo "main window: $style"
[[ $style == *visible=1* ]] || fail "the splash window is not shown"
hex=${style%% *}
bits=$((${hex#style=} & 0x00ff0000))
# WS_BORDER, WS_SYSMENU and WS_MINIMIZEBOX; no WS_THICKFRAME, no WS_MAXIMIZEBOX.
((bits & 0x00800000 && bits & 0x00080000 && bits & 0x00020000)) || fail "border, system menu or minimise box missing"
((!(bits & 0x00040000) && !(bits & 0x00010000))) || fail "sizing frame or maximise box present"

# A second start hands over and ends at once, with code 0.
second=0
timeout 60 env WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all DISPLAY="$display" \
  WINEDLLOVERRIDES="mscoree,mshtml=" wine "$app/lumvane.exe" >"$work/second.out" 2>&1 || second=$?
[ "$second" -eq 0 ] || fail "the second start ended with $second"
wait_until 30 log_has "request for restart..." || fail "the first instance heard nothing from the second"
running || fail "the first instance ended with the second"

ask_probe press 30 '*' "$message_202" 1 || fail "cannot press OK on message 202"
ask_probe gone 30 '*' "$message_202" || fail "message 202 stays after OK"
wait_until 30 log_has "start message loop" || fail "no message loop after the message"

# Alt+"?" typed on the window: the about box, through the accelerator table.
window_id=$(xdotool search --onlyvisible --class 'lumvane\.exe' | head -1)  # the splash: the only one shown
[ -n "$window_id" ] || fail "the splash window is not on the X display"
# The splash picture is painted: its orange band (24 x 4 map pixels, 3 x 3 each) is inside the window.
eval "$(xdotool getwindowgeometry --shell "$window_id")"
shot splash
band=$(pixels_of "$work/splash.png" "$X" "$Y" "$WIDTH" "$HEIGHT" F4B183)
echo "splash window at $X,$Y (${WIDTH}x$HEIGHT): $band pixels of its orange band"
((band >= 24 * 4 * 9 * 9 / 10)) || fail "the splash picture is not painted"
xdotool windowfocus --sync "$window_id" && xdotool key alt+question
ask_probe dialog 30 About "lumvane 1.0" >/dev/null || { shot no-accelerator; fail "Alt+? did not open About"; }
ask_probe press 30 About "lumvane 1.0" 1 || fail "cannot press OK in the about box"
ask_probe gone 30 About "lumvane 1.0" || fail "the about box stays after OK"

# The icon's menu: "&About" opens the about box from its template.
choose_from_icon_menu 1 2
ask_probe dialog 30 About "lumvane 1.0" >/dev/null || { shot no-about; fail "About did not open"; }
shot about
ask_probe press 30 About "lumvane 1.0" 1 || fail "cannot press OK in the about box"
ask_probe gone 30 About "lumvane 1.0" || fail "the about box stays after OK"

# "&Exit" ends the program with code 0 and takes the icon away.
choose_from_icon_menu 2 2
wait_until 60 ended || fail "Exit did not end the program"
code=0
wait "$launcher" || code=$?
[ "$code" -eq 0 ] || fail "the program ended with $code"
log_has "WM_DESTROY" && log_has "end message loop" || fail "the log does not show the way out: $(tail -5 "$log")"
wait_until 30 tray_gone || fail "the icon stays after exit"

# Once more, now with the start error that the server thread reports when it cannot bind (NG_ERROR, 3).
text_137="You might also use some network software to control your network access or tcp/ip usage. In this case, read Troubleshooting section from Read Me or ask your system administrator."
# The program registered for .htm pages is the probe, which notes what it was given.
mkdir -p "$app/tcpip"
echo '<html><body>TCP/IP</body></html>' >"$app/tcpip/tcp_ip.htm"
opened=$work/opened.txt
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
on_desktop wine reg add 'HKCR\.htm' /ve /d lumvane.test.page /f >/dev/null || fail "cannot register .htm"
on_desktop wine reg add 'HKCR\lumvane.test.page\shell\open\command' /ve \
  /d "\"$(windows_path "$probe")\" record \"$(windows_path "$opened")\" \"%1\"" /f >/dev/null ||
  fail "cannot register the page's program"

printf '[lumvane]\r\nproduct=%s\r\nshowSplashWindow=0\r\n' "$product" >"$app/lumvane.lvs"
on_desktop wine "$app/lumvane.exe" >"$work/third.out" 2>&1 &
launcher=$!
ask_probe press 90 '*' "$message_202" 1 || fail "no message 202 to dismiss on the third start"
ask_probe gone 30 '*' "$message_202" || fail "message 202 stays after OK"
main_visible() { ask_probe window "$product" "$product" | grep -q 'visible=1'; }
main_visible && fail "the window is shown although showSplashWindow=0"
wait_until 30 tray_shown || fail "no tray icon on the third start"
read -r tx ty tw th < <(tray_geometry)
xdotool mousemove $((tx + 10)) $((ty + th / 2)) click --repeat 2 --delay 80 1
wait_until 30 main_visible || { shot no-restore; fail "a double click on the icon did not show the window"; }
ask_probe post "$product" "$product" 1025 3 || fail "cannot post the start error"
ask_probe dialog 30 ERROR "$text_137" >/dev/null || { shot no-error-dialog; fail "dialog 137 did not open"; }
shot error137
ask_probe press 30 ERROR "$text_137" 2 || fail "cannot press View instructions"
wait_until 60 test -s "$opened" || fail "View instructions opened nothing"
expected_page="$(windows_path "$app")\\tcpip\\tcp_ip.htm"
sed -n 2p "$opened" | grep -qxF -- "$expected_page" ||
  fail "the page's program was given $(sed -n 2p "$opened"), not $expected_page"
sed -n 1p "$opened" | grep -qxiF -- "$(windows_path "$(dirname "$probe")")" ||
  fail "the page's program did not start in its own folder but in $(sed -n 1p "$opened")"
ask_probe dialog 5 ERROR "$text_137" >/dev/null || fail "dialog 137 closed on View instructions"
ask_probe press 30 ERROR "$text_137" 1 || fail "cannot press OK in dialog 137"
wait_until 60 ended || fail "OK in dialog 137 did not end the program"
code=0
wait "$launcher" || code=$?
[ "$code" -eq 0 ] || fail "the program ended with $code after dialog 137"
echo "PASS: lumvane on a Wine desktop"
