#!/bin/sh
# Runs a Windows program under Wine, in a Wine prefix of the build's own, made on first use.
# Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
set -eu
prefix=$1
shift
wine_dir=${SCORVANE_WINE_DIR:-/usr/lib/wine}

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono or Gecko: their installers would ask on the first start.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Tests start in parallel: the first one makes the prefix while the others wait for it.
if [ ! -e "$prefix/.ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -e "$prefix/.ready" ]; then
            rm -rf "$prefix"
            # A first start on a busy machine may fail once: start again before giving up, and
            # say so, as the test listing shows nothing else of it.
            if ! "$wine_dir/wine64" wineboot -i >/dev/null 2>&1; then
                "$wine_dir/wineserver64" -k >/dev/null 2>&1 || true
                rm -rf "$prefix"
                "$wine_dir/wine64" wineboot -i >/dev/null 2>&1 || {
                    echo "wine-run.sh: could not make the Wine prefix $prefix" >&2
                    exit 1
                }
            fi
            # No display: the null graphics driver lets a program make its hidden windows (the
            # one that hears the session end) where the X11 one would refuse every window.
            "$wine_dir/wine64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
                >/dev/null 2>&1
            # The registry reaches the disk only when the server stops.
            "$wine_dir/wineserver64" -w
            touch "$prefix/.ready"
        fi
    ) 9>"$prefix.lock"
fi

# One server for the whole run: by default it stops as its last program ends, and a program
# starting at that moment loses its connection ("recvmsg: Connection reset by peer").
# Status 0 means this call started it: Wine's own background processes are then started here,
# with no output of their own, so they do not hold the test's output open while they last.
if "$wine_dir/wineserver64" -p30 </dev/null >/dev/null 2>&1; then
    "$wine_dir/wine64" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi

# On a busy machine Wine now and then ends a start with a failure before the program has run,
# and says nothing. Every program run here prints something when it fails, so a failure with no
# word at all is Wine's: the program is started once more, and that is said.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
"$wine_dir/wine64" "$@" >"$out" 2>"$err" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
    echo "wine-run.sh: Wine ended with status $status before $1 said anything; starting it again" >&2
    status=0
    "$wine_dir/wine64" "$@" >"$out" 2>"$err" || status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
