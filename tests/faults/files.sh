#!/usr/bin/env bash
# One case of the export-file faults (see files.cmake).
# usage: files.sh CASE HOST TICKET.rep WORK_DIR
set -u
case_=$1 host=$2 rep=$3 work=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
failures=0
export SOURCE_DATE_EPOCH=1700000000  # exports to compare byte for byte
fail() { echo "FAIL [$case_] $*"; failures=$((failures + 1)); }

# The host's report: "result: N", the messages, "survived" (stderr in $1).
survived() { grep -qx survived "$1"; }
result_of() { sed -n 's/^result: //p' "$1"; }
pdf_whole() { head -c 5 "$1" | grep -q '^%PDF-' && tail -c 6 "$1" | grep -q '%%EOF'; }

case $case_ in
  broken_pipe)
    # A reader that leaves after a few bytes, through a pipe (the host's
    # stdout) and through a FIFO; the host does not ignore SIGPIPE.
    "$host" "$rep" 20000 /dev/stdout 2>pipe.err | head -c 100 >/dev/null
    status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || fail "pipe: the host ended with $status"
    survived pipe.err || fail "pipe: the host did not survive"
    [ "$(result_of pipe.err)" = -1 ] || fail "pipe: the export returned '$(result_of pipe.err)', not -1"
    grep -q '^message: .*Broken pipe' pipe.err || fail "pipe: no 'Broken pipe' message: $(cat pipe.err)"

    # The same through a FIFO, for an export and for a cash drawer's pulses;
    # the drawer's call shows no message.
    mkfifo receipt.fifo
    for what in 20000 drawer; do
      # Opened for reading and writing, so the reader holds the FIFO open
      # before the host comes, without waiting for it.
      timeout 20 head -c 4096 0<>receipt.fifo >/dev/null &
      reader=$!
      for _ in $(seq 100); do
        [ "$(readlink /proc/$reader/fd/0 2>/dev/null)" = "$PWD/receipt.fifo" ] && break
        sleep 0.05
      done
      "$host" "$rep" $what receipt.fifo 2>fifo.err >/dev/null
      status=$?
      wait "$reader"
      [ "$status" = 0 ] || fail "FIFO ($what): the host ended with $status"
      survived fifo.err || fail "FIFO ($what): the host did not survive"
      [ "$(result_of fifo.err)" = -1 ] || fail "FIFO ($what): the call returned '$(result_of fifo.err)', not -1"
      if [ "$what" != drawer ]; then
        grep -q '^message: .*Broken pipe' fifo.err || fail "FIFO: no 'Broken pipe' message: $(cat fifo.err)"
      fi
    done
    ;;

  killed_export)
    mkdir out
    "$host" "$rep" 50 out/receipt.pdf 2>/dev/null >/dev/null
    cp out/receipt.pdf old.pdf
    # A large export, killed once its bytes are on their way into the folder.
    "$host" "$rep" 1000000 out/receipt.pdf 2>/dev/null >/dev/null &
    pid=$!
    writing=
    for _ in $(seq 600); do
      for fd in /proc/$pid/fd/*; do
        case $(readlink "$fd" 2>/dev/null) in
          "$PWD/out/"*) [ "$(stat -L -c %s "$fd" 2>/dev/null || echo 0)" -gt 0 ] && writing=yes ;;
        esac
      done
      [ -n "$writing" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.01
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -n "$writing" ] || fail "the host was never seen writing into the folder"
    cmp -s old.pdf out/receipt.pdf || fail "the killed export changed the old file"
    left=$(ls out | grep -vx receipt.pdf)
    [ -z "$left" ] || fail "the killed export left: $left"

    # What an export on a file system without unnamed files leaves when
    # killed: removed by the next export into the folder, unless its process
    # lives or it is no export's file.
    true & dead=$!
    wait "$dead"
    sleep 30 & alive=$!
    printf '%%PDF-1.7\n' >"out/receipt.pdf.part$dead"
    : >"out/other.png.part$dead"
    printf '%%PDF-1.7\n' >"out/receipt.pdf.part$alive"
    echo 'not a report' >"out/notes.part$dead"
    "$host" "$rep" 50 out/second.pdf 2>second.err >/dev/null
    [ "$(result_of second.err)" -gt 0 ] 2>/dev/null || fail "the second export failed: $(cat second.err)"
    pdf_whole out/second.pdf || fail "the second export is not a whole PDF"
    for gone in "receipt.pdf.part$dead" "other.png.part$dead"; do
      [ -e "out/$gone" ] && fail "the stale $gone was left"
    done
    for kept in "receipt.pdf.part$alive" "notes.part$dead"; do
      [ -e "out/$kept" ] || fail "$kept was removed"
    done
    kill "$alive"
    wait "$alive" 2>/dev/null
    ;;

  descriptors)
    # Standard output as the target: a file the host keeps writing after the
    # document, a file on another descriptor, and a pipe.
    { echo BEFORE; "$host" "$rep" 50 /dev/stdout 2>stdout.err; } >stdout.txt
    [ "$(result_of stdout.err)" -gt 0 ] 2>/dev/null || fail "/dev/stdout as a file: $(cat stdout.err)"
    { echo BEFORE >&3; "$host" "$rep" 50 /proc/self/fd/3 2>fd3.err >/dev/null; echo AFTER >&3; } 3>fd3.txt
    [ "$(result_of fd3.err)" -gt 0 ] 2>/dev/null || fail "/proc/self/fd/3: $(cat fd3.err)"
    "$host" "$rep" 50 reference.pdf 2>/dev/null >/dev/null
    pdf_whole reference.pdf || fail "the reference export is not a whole PDF"
    { echo BEFORE; cat reference.pdf; echo AFTER; } >stdout.expected
    cmp -s stdout.expected stdout.txt || fail "/dev/stdout as a file: not BEFORE, the document, AFTER ($(wc -c <stdout.txt) bytes)"
    cmp -s stdout.expected fd3.txt || fail "/proc/self/fd/3: not BEFORE, the document, AFTER ($(wc -c <fd3.txt) bytes)"

    "$host" "$rep" 50 /dev/stdout 2>pipe.err | cat >pipe.txt
    [ "$(result_of pipe.err)" -gt 0 ] 2>/dev/null || fail "/dev/stdout as a pipe: $(cat pipe.err)"
    cmp -s <(cat reference.pdf; echo AFTER) pipe.txt || fail "/dev/stdout as a pipe: not the document, AFTER"
    ;;

  full_disk)
    mkdir small
    mount -t tmpfs -o size=256k tmpfs small 2>/dev/null || { echo "SKIP: cannot mount a tmpfs here"; exit 77; }
    trap 'umount small' EXIT
    "$host" "$rep" 50 small/receipt.pdf 2>/dev/null >/dev/null
    cp small/receipt.pdf old.pdf
    "$host" "$rep" 20000 small/receipt.pdf 2>full.err >/dev/null
    [ "$(result_of full.err)" = -1 ] || fail "the export to a full disk returned '$(result_of full.err)'"
    grep -q '^message: .*No space left on device' full.err || fail "no 'No space left' message: $(cat full.err)"
    cmp -s old.pdf small/receipt.pdf || fail "the full disk changed the old file"
    left=$(ls small | grep -vx receipt.pdf)
    [ -z "$left" ] || fail "the full disk left: $left"
    ;;

  synced)
    strace -o /dev/null true 2>/dev/null || { echo "SKIP: no strace, or no tracing here"; exit 77; }
    mkdir out
    strace -f -e trace=fsync,fdatasync,rename,renameat,renameat2,linkat -o trace.txt \
      "$host" "$rep" 50 out/receipt.pdf 2>synced.err >/dev/null
    [ "$(result_of synced.err)" -gt 0 ] 2>/dev/null || fail "the export failed: $(cat synced.err)"
    # The file's flush comes before the rename and the folder's after it.
    calls=$(grep -oE '^[0-9]+ +(fsync|fdatasync|rename[a-z0-9]*)\(' trace.txt | sed -E 's/^[0-9]+ +//; s/\($//; s/fdatasync/fsync/; s/rename.*/rename/' | tr '\n' ' ')
    [ "$calls" = "fsync rename fsync " ] || fail "calls were '$calls', not 'fsync rename fsync'"
    ;;
esac
[ "$failures" = 0 ] && echo "PASS $case_"
[ "$failures" = 0 ]
