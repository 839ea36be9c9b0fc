#!/bin/bash
# Module files that are not what they claim, in the module folder: a copy cut
# short as an interrupted install leaves it, a FIFO, and a module whose table
# names the current version with no functions. Each must do what no module
# does (same exit, same output) and be done in seconds; the whole copy must
# still be loaded.
# A host without a message sink shows its message through the windowing
# module: with the table of nulls in its place it still returns.
# Usage: hostile_module.sh VIRELO MODULE_DIR NULL_MODULE GUI_HOST WORKDIR
set -u
virelo=$1 modules=$2 null=$3 host=$4 work=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"/{none,whole,cut,fifo,null,nullgui} || exit 1
printf 'TITULO %s\nBANDA D DETALLE\n  ALTO 10\n  CAMPO T ANCHO 30 ALTO 8\n' "'m'" > "$work/r.rep"
for m in virelo-cups.so virelo-gtk.so; do
  [ -f "$modules/$m" ] || fail "no $modules/$m"
  cp "$modules/$m" "$work/whole/$m"
  # Cut inside what the loader maps: past the file's end a mapped page faults.
  python3 - "$modules/$m" "$work/cut/$m" <<'PY' || fail "cannot cut $m"
import struct, sys
data = open(sys.argv[1], 'rb').read()
wide = data[4] == 2
phoff, = struct.unpack_from('<Q' if wide else '<I', data, 32 if wide else 28)
phentsize, phnum = struct.unpack_from('<HH', data, 54 if wide else 42)
end = 0
for i in range(phnum):
    at = phoff + i * phentsize
    if struct.unpack_from('<I', data, at)[0] == 1:  # PT_LOAD
        offset, filesz = struct.unpack_from('<QxxxxxxxxxxxxxxxxQ' if wide else '<IxxxxxxxxI', data, at + (8 if wide else 4))
        end = max(end, offset + filesz)
open(sys.argv[2], 'wb').write(data[:end // 2])
PY
  mkfifo "$work/fifo/$m"
  cp "$null" "$work/null/$m"
done
cp "$null" "$work/nullgui/virelo-gtk.so"  # the windowing table alone, reached past the printers

# run DIR NAME COMMAND...: the command's exit, standard output and error in WORK/NAME.*
run() {
  local dir=$1 name=$2
  shift 2
  VIRELO_MODULE_DIR=$dir DISPLAY=:97 timeout -s KILL 10 "$virelo" "$@" > "$work/$name.out" 2> "$work/$name.err"
  echo $? > "$work/$name.rc"
}

for cmd in printers preview; do
  args=($cmd)
  [ $cmd = preview ] && args+=("$work/r.rep")
  run "$work/none" "none.$cmd" "${args[@]}"
  rc=$(cat "$work/none.$cmd.rc")
  [ "$rc" -lt 124 ] || fail "$cmd without modules: exit $rc"
  for kind in cut fifo null nullgui; do
    run "$work/$kind" "$kind.$cmd" "${args[@]}"
    got=$(cat "$work/$kind.$cmd.rc")
    [ "$got" = "$rc" ] || { cat "$work/$kind.$cmd.err" >&2; fail "$cmd with the $kind modules: exit $got, $rc without modules"; }
    cmp -s "$work/none.$cmd.out" "$work/$kind.$cmd.out" && cmp -s "$work/none.$cmd.err" "$work/$kind.$cmd.err" ||
      fail "$cmd with the $kind modules says other than without modules"
  done
done

for kind in none nullgui; do
  out=$(VIRELO_MODULE_DIR=$work/$kind DISPLAY=:97 timeout -s KILL 10 "$host" 2>&1)
  rc=$?
  [ $rc -eq 0 ] && [[ "$out" == *returned* ]] || fail "the host without a sink, $kind modules: exit $rc: $out"
done

# The loader's own account: the whole copy is opened, the cut one never reaches it.
for kind in whole cut; do
  VIRELO_MODULE_DIR=$work/$kind LD_DEBUG=files timeout -s KILL 10 "$virelo" printers > /dev/null 2> "$work/$kind.ld"
done
grep -q "file=$work/whole/virelo-cups.so .*dynamically loaded" "$work/whole.ld" || fail "the whole module was not loaded"
! grep -q "$work/cut/virelo-cups.so" "$work/cut.ld" || fail "the cut module was handed to the loader"
echo ok
