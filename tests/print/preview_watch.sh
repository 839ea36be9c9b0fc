#!/usr/bin/env bash
# virelo preview --watch driven from outside, with real changes to its files:
# the window stays through every change, a definition that no longer reads
# included; the checker's findings on each new text reach standard error;
# Escape closes it and the command ends. What the window's bar and pages
# show is checked inside a host (preview_host follow).
# Run under with_servers.sh --x11 --wm.
# usage: preview_watch.sh VIRELO [ARGS...]   (VIRELO ARGS... runs the program, e.g. through wine)
set -u
virelo=("$@")
for tool in xdotool xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/../support/processes.sh"

work=$(mktemp -d /tmp/virelo-preview-watch.XXXXXX)
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
cleanup() {
  [ -n "${pid:-}" ] && stop_pid "$pid"
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 20 s for the COUNTth line of the command's stderr matching PATTERN.
wait_for() {  # PATTERN COUNT
  for _ in $(seq 200); do
    [ "$(grep -c -E "$1" "$work/err")" -ge "$2" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
on_screen() {
  local win
  win=$(xdotool search --onlyvisible --name '^Vigilado$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && [ "$(xwininfo -id "$win" 2>/dev/null | sed -n 's/^ *Map State: *//p')" = IsViewable ]
}

definition() {  # EXTRA-CLAUSE
  cat <<REP
TITULO 'Vigilado'
MEDIDA MILIMETROS
PAPEL A5
BANDA FILA DETALLE
  ALTO 8 $1
  CAMPO TEXTO ANCHO 100 ALTO 6
REP
}
definition '' >"$work/r.rep"
for n in $(seq 30); do printf 'FILA\tTEXTO\tfila %d\n' "$n"; done >"$work/d.tsv"

(cd "$work" && exec "${virelo[@]}" preview r.rep --data d.tsv --watch >out 2>err) &
pid=$!
if ! wait_for 'watching r\.rep and d\.tsv' 1; then
  fail "the watch did not start: $(cat "$work/err")"
else
  for _ in $(seq 100); do on_screen && break; sleep 0.1; done
  on_screen || fail "no window on the screen"

  # A misspelt clause: read, and the checker names it.
  definition 'NUEVAPAGNA' >"$work/r.rep.new" && mv "$work/r.rep.new" "$work/r.rep"
  wait_for 'showing the new pages' 1 || fail "no new pages after the definition changed: $(cat "$work/err")"
  grep -q -E "^r\.rep:5:[0-9]+: warning: .*NUEVAPAGNA" "$work/err" || fail "the finding is not on stderr: $(cat "$work/err")"
  on_screen || fail "the window went away on a change"

  # Data appended in place.
  printf 'FILA\tTEXTO\tuna mas\n' >>"$work/d.tsv"
  wait_for 'showing the new pages' 2 || fail "no new pages after the data changed"

  # Data that does not read: the window stays, said on stderr.
  printf 'NADA\tTEXTO\tmal\n' >>"$work/d.tsv"
  wait_for 'not read: the last pages stay' 1 || fail "bad data is not reported: $(cat "$work/err")"
  grep -q 'line 32: no band NADA' "$work/err" || fail "the bad line is not named: $(cat "$work/err")"
  on_screen || fail "the window went away on data that does not read"

  # Set right again.
  definition '' >"$work/r.rep.new" && mv "$work/r.rep.new" "$work/r.rep"
  sed -i '/^NADA/d' "$work/d.tsv"
  wait_for 'showing the new pages' 3 || fail "no new pages after the repair: $(cat "$work/err")"

  win=$(xdotool search --onlyvisible --name '^Vigilado$' 2>/dev/null | head -n 1)
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool key --clearmodifiers Escape
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the command did not end when its window was closed"
  else
    wait "$pid"
    rc=$?
    unset pid
    [ "$rc" = 0 ] || fail "exit $rc after Escape: $(cat "$work/err")"
  fi
fi
[ "$failures" = 0 ] || { echo "standard error:"; cat "$work/err"; echo "$failures check(s) failed"; exit 1; }
echo "preview --watch: all cases passed"
