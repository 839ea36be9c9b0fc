#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, in a private prefix
# that the first caller creates (the others wait for it): never ~/.wine.
#   wine-run.sh [--prefix DIR] PROGRAM.exe [ARGS...]
#   wine-run.sh [--prefix DIR] --stop        ends every wine process of the prefix
#   wine-run.sh [--prefix DIR] --fresh ...   first ends and removes the prefix: a run of
#                                            the tests starts from a prefix of its own
# DIR defaults to $VIRELO_WINEPREFIX, else wine/ beside the program's folder.
# The prefix maps the Windows core fonts to their metric-compatible Liberation
# faces, so text measures as it does on Linux with the same font files.
set -euo pipefail

prefix=${VIRELO_WINEPREFIX:-}
if [ "${1:-}" = --prefix ]; then
  prefix=$2
  shift 2
fi
fresh=
if [ "${1:-}" = --fresh ]; then
  fresh=1
  shift
fi
[ $# -ge 1 ] || { echo "usage: wine-run.sh [--prefix DIR] [--fresh] PROGRAM.exe [ARGS...] | --stop" >&2; exit 64; }
if [ -z "$prefix" ]; then
  [ "$1" != --stop ] || { echo "wine-run.sh: --stop needs a prefix" >&2; exit 64; }
  prefix=$(cd "$(dirname "$1")/.." && pwd)/wine
fi
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No prompts to install the .NET and HTML runtimes: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ "$1" = --stop ]; then
  wineserver -k 2>/dev/null || true
  exit 0
fi
if [ -n "$fresh" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  mkdir -p "$prefix"
fi

command -v wine >/dev/null || { echo "wine-run.sh: wine is not installed (Debian packages wine, wine32)" >&2; exit 77; }

# Created once, under a lock: tests start side by side.
if [ ! -f "$prefix/.virelo-ready" ]; then
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.virelo-ready" ]; then
    # A prefix a cut-short run left half made (a full disk, a kill) is made
    # again from nothing: wine does not mend one, it fails in it ever after.
    if [ -n "$(ls -A "$prefix")" ]; then
      wineserver -k 2>/dev/null || true
      find "$prefix" -mindepth 1 -delete
    fi
    # Without a display: the prefix is made the same way on a machine with none.
    DISPLAY= wineboot --init >/dev/null 2>&1
    cat >"$prefix/fonts.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Helvetica"="Liberation Sans"
"Times New Roman"="Liberation Serif"
"Courier New"="Liberation Mono"
EOF
    DISPLAY= wine regedit /S "$prefix/fonts.reg" >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.virelo-ready"
  fi
  exec 9>&-
fi

program=$1
shift
exec wine "$program" "$@"
