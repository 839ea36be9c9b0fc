#!/usr/bin/env bash
# One case of the DLL's export faults under wine (see exports.cmake).
# usage: exports.sh killed_export WINE_RUN PREFIX HOST.exe TICKET.rep WORK_DIR
#        exports.sh synced        WINE_RUN PREFIX HOST.exe TICKET.rep WORK_DIR
#        exports.sh devices       WINE_RUN PREFIX HOST.exe TICKET.rep WORK_DIR
#        exports.sh records_sink  WINE_RUN PREFIX HOST.exe WORK_DIR
#        exports.sh csv           VIRELO WORK_DIR   (virelo.exe through exports_cli.sh)
set -u
case_=$1
shift
failures=0
fail() { echo "FAIL [$case_] $*"; failures=$((failures + 1)); }
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
# The host's report: "result: N", the messages, "survived" (stderr in $1).
survived() { grep -qx survived "$1"; }
result_of() { sed -n 's/^result: //p' "$1"; }
pdf_whole() { head -c 5 "$1" | grep -q '^%PDF-' && tail -c 6 "$1" | grep -q '%%EOF'; }
export SOURCE_DATE_EPOCH=1700000000

case $case_ in
  killed_export)
    wine_run=$1 prefix=$2 host=$3 rep=$(winpath "$4") work=$5
    rm -rf "$work" && mkdir -p "$work/out" && cd "$work" || exit 1
    out=$(winpath "$work/out")
    "$wine_run" --prefix "$prefix" "$host" pdf "$rep" 50 "$out\\receipt.pdf" 2>/dev/null >/dev/null
    cp out/receipt.pdf old.pdf || exit 1
    # A large export, killed (the wine process itself) once its partial file
    # has bytes: a host ended by the system, as TerminateProcess ends one.
    "$wine_run" --prefix "$prefix" "$host" pdf "$rep" 1000000 "$out\\receipt.pdf" 2>/dev/null >/dev/null &
    pid=$!
    partial=
    for _ in $(seq 600); do
      for f in out/receipt.pdf.part*; do
        [ -s "$f" ] && partial=${f#out/}
      done
      [ -n "$partial" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.02
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -n "$partial" ] || { fail "the host was never seen writing its partial file"; exit 1; }
    cmp -s old.pdf out/receipt.pdf || fail "the killed export changed the old file"
    dead=${partial##*.part}

    # Beside the killed export's file: a live process's, which stays; one
    # with the live number but last written before that process started (its
    # writer gone, the number given again), one of a number no process has,
    # and one of a dead process's earlier export, which go; and a file that
    # is no export's, which stays.
    "$wine_run" --prefix "$prefix" "$host" wait >live.txt 2>/dev/null &
    waiter=$!
    for _ in $(seq 200); do
      [ -s live.txt ] && break
      sleep 0.05
    done
    live=$(tr -dc 0-9 <live.txt)
    [ -n "$live" ] || fail "the waiting host gave no process number"
    [ "$live" = "$dead" ] && echo "the live process has the dead writer's number $dead"
    sleep 0.1  # well after the live one started, whatever the clocks' steps
    printf '%%PDF-1.7\n' >"out/other.pdf.part$live"
    printf '%%PDF-1.7\n' >"out/reused.pdf.part$live"
    touch -d '-1 hour' "out/reused.pdf.part$live"
    : >"out/page-1.png.part$dead$dead"
    echo 'not a report' >"out/notes.part$dead$dead"
    [ "$live" = "$dead" ] || printf '%%PDF-1.7\n' >"out/old.pdf.part$dead"
    "$wine_run" --prefix "$prefix" "$host" pdf "$rep" 50 "$out\\second.pdf" 2>second.err >/dev/null
    [ "$(result_of second.err)" -gt 0 ] 2>/dev/null || fail "the second export failed: $(cat second.err)"
    pdf_whole out/second.pdf || fail "the second export is not a whole PDF"
    cmp -s old.pdf out/receipt.pdf || fail "the old file changed"
    for gone in "$partial" "reused.pdf.part$live" "page-1.png.part$dead$dead" "old.pdf.part$dead"; do
      [ -e "out/$gone" ] && fail "the stale $gone was left"
    done
    for kept in "other.pdf.part$live" "notes.part$dead$dead"; do
      [ -e "out/$kept" ] || fail "$kept was removed"
    done
    kill -9 "$waiter" 2>/dev/null  # a wine process takes no SIGTERM
    wait "$waiter" 2>/dev/null
    ;;

  synced)
    # The file's flush (in the host) comes before the move over the target
    # (done by wineserver): both traced, the server started under the trace
    # in a prefix of the test's own.
    wine_run=$1 prefix=$2 host=$3 rep=$(winpath "$4") work=$5
    strace -o /dev/null true 2>/dev/null || { echo "SKIP: no strace, or no tracing here"; exit 77; }
    rm -rf "$work" && mkdir -p "$work/out" && cd "$work" || exit 1
    "$wine_run" --prefix "$prefix" cmd.exe /c exit 0 || exit 1
    WINEPREFIX=$prefix wineserver -w  # its server gone, the next starts as the traced host's child
    strace -f --seccomp-bpf -y -e trace=fsync,fdatasync,rename,renameat,renameat2 -o trace.txt \
      "$wine_run" --prefix "$prefix" "$host" pdf "$rep" 50 "$(winpath "$work/out/receipt.pdf")" 2>synced.err >/dev/null
    [ "$(result_of synced.err)" -gt 0 ] 2>/dev/null || fail "the export failed: $(cat synced.err)"
    pdf_whole out/receipt.pdf || fail "no whole PDF written"
    order=$(python3 - "$work/out/" trace.txt <<'PY'
import re, sys
folder, lines = sys.argv[1], open(sys.argv[2]).read().splitlines()
flushed = moved = None
pending = {}
for n, line in enumerate(lines):
    pid = line.split(' ', 1)[0]
    m = re.search(r'f(?:data)?sync\(\d+<([^>]*)>', line)
    if m and re.search(r'receipt\.pdf\.part\d+$', m.group(1)):
        if 'unfinished' in line:
            pending[pid] = True
        elif line.rstrip().endswith('= 0') and flushed is None:
            flushed = n
    elif pending.get(pid) and 'sync resumed>' in line:
        pending.pop(pid)
        if line.rstrip().endswith('= 0') and flushed is None:
            flushed = n
    if moved is None and re.search(r'rename[a-z0-9]*\(.*receipt\.pdf\.part\d+", ".*/receipt\.pdf"', line):
        moved = n
print('flushed' if flushed is not None else 'unflushed', 'moved' if moved is not None else 'unmoved',
      'in order' if None not in (flushed, moved) and flushed < moved else 'out of order')
PY
)
    [ "$order" = "flushed moved in order" ] || { grep -v '^[0-9]* +++' trace.txt | head -20; fail "$order"; }
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    ;;

  devices)
    # Names of pipes and devices take the bytes in place: a pipe whose
    # reader leaves is an error, not a hang; one read to its end gets the
    # document a file gets; NUL takes it; a pipe nobody serves is refused.
    # None leaves a file in the folder the host runs in.
    wine_run=$1 prefix=$2 host=$3 rep=$(winpath "$4") work=$5
    run() { timeout 60 "$wine_run" --prefix "$prefix" "$host" "$@"; }
    rm -rf "$work" && mkdir -p "$work/cwd" && cd "$work/cwd" || exit 1
    run pdf "$rep" 50 "$(winpath "$work/file.pdf")" 2>/dev/null >/dev/null
    pdf_whole "$work/file.pdf" || fail "the export to a file is not a whole PDF"
    run pipe "$rep" 20000 100 "$(winpath "$work/left.bin")" 2>"$work/left.err" >/dev/null
    survived "$work/left.err" || fail "pipe: the host did not survive: $(cat "$work/left.err")"
    [ "$(result_of "$work/left.err")" = -1 ] || fail "pipe: the export returned '$(result_of "$work/left.err")', not -1"
    grep -q '^message: .*Broken pipe' "$work/left.err" || fail "pipe: no 'Broken pipe' message: $(cat "$work/left.err")"
    run pipe "$rep" 50 0 "$(winpath "$work/read.pdf")" 2>"$work/read.err" >/dev/null
    [ "$(result_of "$work/read.err")" = 1 ] || fail "pipe read to its end: $(cat "$work/read.err")"
    cmp -s "$work/file.pdf" "$work/read.pdf" || fail "the pipe's reader did not get the file's document"
    run pdf "$rep" 50 NUL 2>"$work/nul.err" >/dev/null
    [ "$(result_of "$work/nul.err")" = 1 ] || fail "NUL: $(cat "$work/nul.err")"
    run pdf "$rep" 50 '\\.\pipe\virelo-nobody' 2>"$work/nobody.err" >/dev/null
    [ "$(result_of "$work/nobody.err")" = -1 ] || fail "a pipe nobody serves: $(cat "$work/nobody.err")"
    grep -q '^message: ' "$work/nobody.err" || fail "a pipe nobody serves: no message"
    left=$(ls -A)
    [ -z "$left" ] || fail "left in the host's folder: $left"
    ;;

  records_sink)
    # Records that cannot print where they stand: one ERROR message through
    # the host's sink, on PDF and on PNG pages; a report whose records all
    # print shows none. Band numbers: DET 0, SDA 1, SDB 2, RES 3.
    wine_run=$1 prefix=$2 host=$3 work=$4
    rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
    cat >r.rep <<'REP'
MEDIDA MILIMETROS
PAPEL A4
FUENTE ARIAL 10
BANDA DET DETALLE ALTO 6 CAMPO D0 MARGEN 0 0 ANCHO 60 ALTO 5
BANDA SDA SUBDETALLE ALTO 6 CAMPO A0 MARGEN 10 0 ANCHO 60 ALTO 5
BANDA SDB SUBDETALLE ALTO 6 CAMPO B0 MARGEN 20 0 ANCHO 60 ALTO 5
BANDA RES RESUMEN ALTO 6 CAMPO R0 MARGEN 0 0 ANCHO 60 ALTO 5
REP
    t=$'\t'
    printf '%s\n' "DET${t}D0${t}venta1" "SDB${t}B0${t}pagob1" "SDA${t}A0${t}lineaa1" \
      "DET${t}D0${t}venta2" "SDB${t}B0${t}pagob2" "SDA${t}A0${t}lineaa2" >order.tsv
    printf '%s\n' "SDA${t}A0${t}lineaa1" "DET${t}D0${t}venta1" "SDA${t}A0${t}lineaa2" >first.tsv
    printf '%s\n' "DET${t}D0${t}venta1" "SDA${t}A0${t}lineaa1" "SDB${t}B0${t}pagob1" \
      "DET${t}D0${t}venta2" "SDA${t}A0${t}lineaa2" >normal.tsv
    declare -A expect=(
      [order]="ERROR: 4 registros no se imprimieron: el primero es el registro 3 de la banda 1, que no puede imprimirse donde esta"
      [first]="ERROR: 3 registros no se imprimieron: el primero es el registro 1 de la banda 1, que no puede imprimirse donde esta"
      [normal]="")
    for data in order first normal; do
      for format in pdf png; do
        target=$data.pdf
        [ $format = png ] && target=$data-%d.png
        "$wine_run" --prefix "$prefix" "$host" $format "$(winpath "$work/r.rep")" "$(winpath "$work/$data.tsv")" \
          "$(winpath "$work/$target")" 2>$data.$format.err >/dev/null
        survived $data.$format.err || { fail "$data $format: the host did not survive"; continue; }
        [ "$(result_of $data.$format.err)" -gt 0 ] 2>/dev/null || fail "$data $format: returned $(result_of $data.$format.err)"
        messages=$(sed -n 's/^message: //p' $data.$format.err)
        [ "$messages" = "${expect[$data]}" ] || fail "$data $format: the messages were '$messages'"
      done
    done
    ;;

  csv)
    # Lines ended by a lone CR are rows; a row of more values than a row may
    # hold is refused with its line and exit 2, writing nothing.
    virelo=$1 work=$2
    rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
    cat >r.rep <<'REP'
TITULO 'csv'
MEDIDA MILIMETROS
PAPEL 80 40
FUENTE ARIAL 12
BANDA D DETALLE
  ALTO 10
  CAMPO A MARGEN 0 0 ANCHO 30 ALTO 8
  CAMPO B MARGEN 35 0 ANCHO 30 ALTO 8
REP
    printf 'A,B\r1,uno\r2,dos\r\r3,"tres\rlineas"\r' >cr.csv
    "$virelo" render "$work/r.rep" --data "$work/cr.csv" --band D -o "$work/cr.pdf" >/dev/null 2>cr.err ||
      fail "cr.csv: exit $?: $(cat cr.err)"
    text=$(pdftotext cr.pdf - 2>/dev/null | tr -s '\n\f' '  ')
    for want in 1 uno 2 dos 3 tres lineas; do
      [[ " $text " == *" $want "* ]] || fail "cr.csv: '$want' not in the PDF's text: $text"
    done
    python3 -c "import sys; open(sys.argv[1], 'w').write(','.join(['A'] * 20000) + '\n1\n')" wide.csv
    "$virelo" render "$work/r.rep" --data "$work/wide.csv" --band D -o "$work/wide.pdf" >/dev/null 2>wide.err
    status=$?
    [ $status = 2 ] || fail "wide.csv: exit $status, not 2"
    grep -q "line 1: more than 16384 values in one row" wide.err || fail "wide.csv: no message: $(head -c 500 wide.err)"
    [ ! -e wide.pdf ] || fail "wide.csv: a PDF was written"
    ;;

  *) echo "no such case: $case_"; exit 64 ;;
esac
[ "$failures" = 0 ] && echo "PASS $case_"
[ "$failures" = 0 ]
