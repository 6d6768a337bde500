#!/usr/bin/env bash
# lumvane from start to exit with the sample server and headless Chromium, in
# a private network namespace (port 80 is free and predictable there) and a
# private process namespace (whatever a scenario leaves running ends with it).
#
# Usage: e2e.sh SCENARIO LAUNCHER_FOLDER HOLD_PORT_TOOL BUILTIN_TEXT WORK_FOLDER
set -euo pipefail
scenario=$1 folder=$2 hold_port=$3 builtin=$4 work=$5

fail() { echo "FAIL: $*"; exit 1; }

if [ -z "${LUMVANE_E2E_INSIDE:-}" ]; then
    [ "$(id -u)" -eq 0 ] || fail "needs root for unshare --net"
    for tool in unshare ip chromium objcopy cmp; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
    done
    [ -x "$folder/lumvane" ] || fail "no launcher in $folder"
    exec unshare --net --pid --fork --mount-proc env LUMVANE_E2E_INSIDE=1 bash "$0" "$@"
fi
ip link set lo up

chromium=$(command -v chromium)
flags="--headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking"
flags+=" --disable-component-update --disable-sync"
rm -rf "$work"
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp

# Registry export text: backslashes and quotes escaped.
reg_text() { local s=${1//\\/\\\\}; printf '%s' "${s//\"/\\\"}"; }
app_paths='[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE]'
write_registry() { # FILE COMMAND_LINE [EXTRA LINES]
    printf 'REGEDIT4\r\n\r\n%s\r\n@="%s"\r\n%s' "$app_paths" "$(reg_text "$2")" "${3:-}" > "$1"
}
# A browser that prints the page it loaded and exits.
dump_browser="$chromium $flags --user-data-dir=$work/profile-dump --dump-dom"
# A browser that stays until it is ended; each start with a profile of its own.
stay_browser="/bin/sh -c \"exec \\\"\$0\\\" --user-data-dir=\\\"\$(mktemp -d)\\\" $flags \\\"\$@\\\"\" $chromium"

new_app() { # DIR [LVS TEXT]
    cp -r "$folder" "$1"
    if [ $# -ge 2 ]; then printf '%s' "$2" > "$1/lumvane.lvs"; fi
}

log_of() { tr -d '\r' < "$1/lumvane.log"; }

# The lines given must appear in the file in this order (others between them).
in_order() { # FILE LINE...
    local file=$1; shift
    local want=("$@") i=0 line
    while IFS= read -r line; do
        if [ $i -lt ${#want[@]} ] && [ "$line" = "${want[$i]}" ]; then i=$((i + 1)); fi
    done < <(tr -d '\r' < "$file")
    [ $i -eq ${#want[@]} ] || { echo "--- $file"; tr -d '\r' < "$file"; fail "missing in order: '${want[$i]}'"; }
}

has_line() { tr -d '\r' < "$1" | grep -qxF -- "$2" || { tr -d '\r' < "$1"; fail "$1 lacks '$2'"; }; }
lacks_line() { ! tr -d '\r' < "$1" | grep -qxF -- "$2" || fail "$1 has '$2'"; }

wait_line() { # FILE LINE SECONDS
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        [ -f "$1" ] && tr -d '\r' < "$1" | grep -qxF -- "$2" && return 0
        sleep 0.1
    done
    [ -f "$1" ] && tr -d '\r' < "$1"
    fail "no '$2' in $1 within $3 s"
}

start_launcher() { # DIR ARGS... ; sets pid; output in DIR.out and DIR.err, or $out.out and $out.err
    local to=${out:-$1}
    (cd "$work" && exec "$1/lumvane" "${@:2}" > "$to.out" 2> "$to.err") &
    pid=$!
}

finish() { # PID SECONDS ; sets status
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        if ! kill -0 "$1" 2>/dev/null; then
            set +e; wait "$1"; status=$?; set -e
            return 0
        fi
        sleep 0.1
    done
    fail "launcher $1 still running after $2 s"
}

server_stopped() { # DIR
    has_line "$1/webserver.log" "shutdown requested"
    has_line "$1/webserver.log" "stopped"
}

normal_ending=("  MainThread::run():browser closed" "  send message NG_DESTROY" "NG_DESTROY" "WM_DESTROY"
    "deleting mainThread..." "  ~MainThread: shutdown()" "  trying to shut down web server 5 times"
    "  shutdown request sent." "  JVMThread:runClass() exit, send message NG_DESTROY" "  JVMThread:JVMInvoker deleted"
    "  ~JVMThread() finished" "  ~MainThread:exit" "deleted mainThread" "end message loop" "Log stopped")

case $scenario in
basic)
    write_registry "$work/browser.reg" "$dump_browser"
    export NORVO_REGISTRY=$work/browser.reg
    app=$work/My.Apps/App
    mkdir -p "$work/My.Apps"
    new_app "$app"
    start_launcher "$app" /llog extra-arg
    finish "$pid" 60
    [ "$status" -eq 0 ] || fail "exit code $status"
    grep -q 'Served by the launcher' "$app.out" || fail "the browser did not receive the page: $(head -c 300 "$app.out")"
    grep -q 'Page script ran at 20' "$app.out" || fail "the page's script did not run in the browser"
    in_order "$app/lumvane.log" "Log started" "Module Path:$app/" "Module Name:lumvane" \
        "path to additional ini-file:$app/lumvane.lvs" "Product:Sample web application" \
        "Title:Sample web application" "showSplashWindow:0" "Need IE version:5" "check Sun JVM" "jre path=" \
        "Sun JVM OK" "WM_CREATE" "show icon in the tray" "start message loop" "start create main thread" \
        "main thread created and are starting" "  MainThread::run" "  determining free port..." "  socket open" "  port 80 is free" \
        "  m_szOstraID:Jetty/4.2.20" "  shutdownString:GET /shutdown HTTP/1.0" "key=startURL value=index.html" \
        "  jvm arguments" "    arg0:-socktimeout" "    arg1:-nostdout" "    arg2:/llog" "    arg3:extra-arg" \
        "    arg4:-webapp" "    arg5:./web" "    arg6:-log" "    arg7:-logfile" "    arg8:webserver.log" \
        "  created JVM Thread" "  g_jvmReady signal, JVM state:OK" "  trying find web server 30 times" \
        "  receive ok, answer correct" "  server found" "  send message NG_STARTED" \
        "  MainThread::run():wait for end browser run" "${normal_ending[@]}"
    has_line "$app/lumvane.log" "NG_STARTED:Mainthread started - hide window"
    in_order "$app/lumvane.log" "  JVMThread:szBufPath:$app/" "  JVMThread:initVM() ok" \
        "  JVMThread:prepareClass() ok, set jvmReady signal" "  JVMThread:try runClass()"
    log_of "$app" | grep -q '^  browser started. hBrowser=[1-9]' || fail "no browser process logged"
    # The probe, then the browser on the start page without a port; then the shutdown.
    in_order "$app/webserver.log" "started on port 80 serving $app/web" "GET /" "GET /index.html" \
        "shutdown requested" "stopped"
    ;;
section)
    # The built-in text is the program's own section: shipped as built, replaceable without compiling.
    app=$work/app
    new_app "$app"
    objcopy --dump-section ".rsrc.JAVA.105=$work/shipped.ini" "$app/lumvane"
    cmp "$work/shipped.ini" "$builtin" || fail "the program's section is not the built-in text"
    [ "$(stat -c %s "$work/shipped.ini")" -eq 1268 ] || fail "built-in text is not 1268 bytes"
    rm "$app/lumvane.lvs"
    printf '[lumvane]\r\nproduct=From the section\r\n[webserver]\r\nstartURL=index.html\r\nlog=1\r\n' > "$work/new.ini"
    objcopy --update-section ".rsrc.JAVA.105=$work/new.ini" "$app/lumvane"
    write_registry "$work/browser.reg" "$dump_browser"
    export NORVO_REGISTRY=$work/browser.reg
    start_launcher "$app" /llog
    finish "$pid" 60
    [ "$status" -eq 0 ] || fail "exit code $status"
    in_order "$app/lumvane.log" "path to additional ini-file:$app/lumvane.lvs" "Product:From the section" \
        "Title:From the section" "showSplashWindow:1" "${normal_ending[@]}"
    grep -q 'Served by the launcher' "$app.out" || fail "the browser did not receive the page"
    ;;
port80busy)
    "$hold_port" 80 > "$work/hold.out" &
    wait_line "$work/hold.out" ready 10
    write_registry "$work/browser.reg" "$dump_browser"
    export NORVO_REGISTRY=$work/browser.reg
    app=$work/app
    new_app "$app"
    start_launcher "$app" /llog
    finish "$pid" 60
    [ "$status" -eq 0 ] || fail "exit code $status"
    in_order "$app/lumvane.log" "  determining free port..." "  socket open" "  default port is busy" \
        "  port 1024 is free" "add -port param" "1024" "  jvm arguments" "    arg0:-socktimeout" "    arg1:-nostdout" \
        "    arg2:-port" "    arg3:1024" "    arg4:/llog" "${normal_ending[@]}"
    grep -q 'Served by the launcher' "$app.out" || fail "the browser did not receive the page"
    in_order "$app/webserver.log" "started on port 1024 serving $app/web" "GET /index.html" "stopped"
    ;;
restart)
    write_registry "$work/browser.reg" "$stay_browser"
    export NORVO_REGISTRY=$work/browser.reg
    app=$work/app
    new_app "$app"
    start_launcher "$app" /llog
    first=$pid
    wait_line "$app/lumvane.log" "  MainThread::run():wait for end browser run" 60
    out=$work/second start_launcher "$app"
    finish "$pid" 20
    [ "$status" -eq 0 ] || fail "second instance exit code $status"
    [ ! -s "$work/second.out" ] && [ ! -s "$work/second.err" ] || fail "the second instance showed something"
    wait_line "$app/lumvane.log" "mainthread restarting..." 10
    sleep 2
    profiles=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 -type d -name 'tmp.*' | wc -l)
    [ "$profiles" -eq 2 ] || fail "$profiles browser profiles, expected two browsers"
    in_order "$app/webserver.log" "GET /index.html" "GET /index.html"
    kill -TERM "$first"
    finish "$first" 40
    [ "$status" -eq 0 ] || fail "exit code $status"
    in_order "$app/lumvane.log" "request for restart..." "mainthread restarting..." "WM_DESTROY" \
        "  browser terminating..." "  shutdown request sent." "end message loop" "Log stopped"
    server_stopped "$app"
    ;;
independent)
    write_registry "$work/browser.reg" "$stay_browser"
    export NORVO_REGISTRY=$work/browser.reg
    lvs=$'[lumvane]\r\nproduct=Twin\r\nstartNewBrowserIfExist=0\r\n[webserver]\r\nlog=1\r\n'
    new_app "$work/one" "$lvs"
    new_app "$work/two" "$lvs"
    start_launcher "$work/one" /llog
    one=$pid
    wait_line "$work/one/lumvane.log" "  MainThread::run():wait for end browser run" 60
    start_launcher "$work/two" /llog
    two=$pid
    wait_line "$work/two/lumvane.log" "  MainThread::run():wait for end browser run" 60
    lacks_line "$work/two/lumvane.log" "once more copy has been started application found"
    has_line "$work/one/lumvane.log" "  port 80 is free"
    has_line "$work/two/lumvane.log" "  port 1024 is free"
    kill -TERM "$one" "$two"
    finish "$one" 40
    [ "$status" -eq 0 ] || fail "first exit code $status"
    finish "$two" 40
    [ "$status" -eq 0 ] || fail "second exit code $status"
    server_stopped "$work/one"
    server_stopped "$work/two"
    ;;
sigterm)
    write_registry "$work/browser.reg" "$stay_browser"
    export NORVO_REGISTRY=$work/browser.reg
    app=$work/app
    new_app "$app"
    start_launcher "$app" /llog
    wait_line "$app/lumvane.log" "  MainThread::run():wait for end browser run" 60
    browser=$(log_of "$app" | sed -n 's/^  browser started. hBrowser=//p')
    [ -n "$browser" ] && [ "$browser" -gt 0 ] && kill -0 "$browser" || fail "no running browser"
    kill -TERM "$pid"
    finish "$pid" 40
    [ "$status" -eq 0 ] || fail "exit code $status"
    ! kill -0 "$browser" 2>/dev/null || fail "the browser still runs"
    in_order "$app/lumvane.log" "WM_DESTROY" "deleting mainThread..." "  MainThread shutdown..." \
        "  browser terminating..." "  MainThread::run():browser closed" "  shutdown request sent." \
        "  JVMThread:runClass() exit, send message NG_DESTROY" "  ~JVMThread() finished" "end message loop" \
        "Log stopped"
    lacks_line "$app/lumvane.log" "  send message NG_DESTROY"
    server_stopped "$app"
    ;;
nojava)
    write_registry "$work/nojava.reg" "$dump_browser" $'\r\n[-HKEY_LOCAL_MACHINE\\Software\\JavaSoft]\r\n'
    export NORVO_REGISTRY=$work/nojava.reg
    app=$work/app
    new_app "$app"
    start_launcher "$app" /llog
    wait_line "$app.err" "The program can not run. A suitable Java Machine is not installed on your computer. Please, install Sun Java Mashine and run the program again. Read Troubleshooting section from Read Me file for more details." 20
    sleep 2
    kill -0 "$pid" || fail "the launcher did not wait for Exit"
    kill -TERM "$pid"
    finish "$pid" 20
    [ "$status" -eq 0 ] || fail "exit code $status"
    in_order "$app/lumvane.log" "check Sun JVM" "jre path=" "Sun JVM failed" "WM_CREATE" "show icon in the tray" \
        "start message loop" "WM_DESTROY" "end message loop" "Log stopped"
    lacks_line "$app/lumvane.log" "start create main thread"
    [ ! -e "$app/webserver.log" ] || fail "a server was started"
    ;;
badclass)
    write_registry "$work/browser.reg" "$dump_browser"
    export NORVO_REGISTRY=$work/browser.reg
    app=$work/app
    new_app "$app" $'[webserver]\r\nclassname=com.example.NoSuchServer\r\n'
    start_launcher "$app" /llog
    finish "$pid" 60
    [ "$status" -eq 0 ] || fail "exit code $status"
    has_line "$app.err" "The executable program files can not be found or are corrupted.  Please, reinstall the program. "
    in_order "$app/lumvane.log" "  JVMThread:classname:com/example/NoSuchServer" \
        "  JVMThread:prepareClass() failed(class not found)" "  JVMThread:JVMInvoker deleted" \
        "  g_jvmReady signal, JVM state:failed" "  send message NG_ERROR 5" "NG_ERROR:Error message" "NG_DESTROY" \
        "WM_DESTROY" "end message loop" "Log stopped"
    ;;
noanswer)
    write_registry "$work/browser.reg" "$dump_browser"
    export NORVO_REGISTRY=$work/browser.reg
    app=$work/app
    new_app "$app" $'[webserver]\r\nserverID=NoSuchServer/1.0\r\nlog=1\r\n'
    start_launcher "$app" /llog
    finish "$pid" 150
    [ "$status" -eq 0 ] || fail "exit code $status"
    has_line "$app.err" "ERROR"
    grep -qF "The program cannot bind to a TCP/IP port." "$app.err" || fail "no cannot-bind dialog"
    [ "$(log_of "$app" | grep -cxF '  checking web server...')" -eq 30 ] || fail "not 30 probes"
    [ "$(log_of "$app" | grep -cxF '  failed.sleep 1 sec')" -eq 30 ] || fail "not 30 failed probes"
    in_order "$app/lumvane.log" "  send message NG_ERROR 3" "NG_ERROR:Error message" "WM_DESTROY" \
        "  shutdown request sent." "  ~JVMThread() finished" "end message loop" "Log stopped"
    lacks_line "$app/lumvane.log" "  server found"
    server_stopped "$app"
    ;;
nobrowser)
    write_registry "$work/none.reg" "x" $'\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE]\r\n'
    export NORVO_REGISTRY=$work/none.reg
    app=$work/app
    new_app "$app"
    start_launcher "$app" /llog
    finish "$pid" 60
    [ "$status" -eq 0 ] || fail "exit code $status"
    in_order "$app/lumvane.log" "  server found" "  browser started. hBrowser=0" \
        "  MainThread::run():wait for end browser run" "  send message NG_DESTROY" "WM_DESTROY" \
        "  shutdown request sent." "end message loop"
    server_stopped "$app"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS: $scenario"
