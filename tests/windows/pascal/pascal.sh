#!/usr/bin/env bash
# Runs the Pascal host under wine and reads what it made: the PDF files'
# text, title and paper, the cash drawer's bytes, the messages, and for
# printing the job a throwaway cupsd received.
# usage: pascal.sh WINE_RUN PREFIX receipt PASCAL_HOST.exe TICKET.rep OUT_DIR
#        pascal.sh WINE_RUN PREFIX print   PASCAL_HOST.exe TICKET.rep
# Exit 77 (skipped) where no cupsd can run.
set -u
wine_run=$1 prefix=$2 suite=$3 host=$4 ticket=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
expect() {  # expect WHAT GOT WANTED
  [ "$2" = "$3" ] || fail "$1: got \"$2\", expected \"$3\""
}
# A host that checks for itself: its failures are ours; its output is kept in $out.
run_host() {
  local status=0 file
  file=$(mktemp)
  "$wine_run" --prefix "$prefix" "$host" "$@" >"$file" 2>&1 || status=$?
  out=$(tr -d '\r' <"$file")
  rm -f "$file"
  printf '%s\n' "$out"
  [ "$status" -eq 0 ] || fail "the host exited with $status"
}
# A PDF file's text, every run of blanks and line ends made one space.
text_of() { pdftotext "$1" - 2>/dev/null | tr -s ' \n\f' '   '; }
has_text() {  # has_text WHAT PDF TEXT...
  local what=$1 pdf=$2 text
  shift 2
  for text in "$@"; do
    case "$(text_of "$pdf")" in
      *"$text"*) ;;
      *) fail "$what: no \"$text\" in $(text_of "$pdf")" ;;
    esac
  done
}
# The receipt's texts, as the host gave them in CP1252.
receipt_texts=("Panadería Ñandú" "Café con leche" "Piña colada")

suite_receipt() {
  local dir=$1
  for tool in pdftotext pdfinfo; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  rm -rf "$dir"
  mkdir -p "$dir"
  printf ABCDEFGH >"$dir/drawer.bin"
  run_host receipt "$ticket" "$dir/receipt.pdf" "$dir/again.pdf" "$dir/no-such-folder/receipt.pdf" \
    "$dir/drawer.bin" "$dir/missing.bin"

  expect "the messages, in order" "$(grep '^message: ' <<<"$out" | sed 's/^message: //')" \
"ERROR: Tamano de papel fuera de rango: nan x 150 (el ancho, mayor que 0, y el largo, 0 para un rollo, hasta 5080 mm)
ERROR: Tamano de papel fuera de rango: 80 x nan (el ancho, mayor que 0, y el largo, 0 para un rollo, hasta 5080 mm)
ERROR: Tamano de papel fuera de rango: inf x 120 (el ancho, mayor que 0, y el largo, 0 para un rollo, hasta 5080 mm)
ERROR: Item no existe (1 , 7)
ERROR: No se puede escribir $dir/no-such-folder/receipt.pdf: No such file or directory
ERROR: Item no existe (1 , 7)
ERROR: Item no existe (1 , 7)
ERROR: No se puede escribir $dir/no-such-folder/receipt.pdf: No such file or directory
ERROR: Item no existe (1 , 7)"

  local pdf
  for pdf in receipt again; do
    expect "$pdf.pdf: the title" "$(pdfinfo "$dir/$pdf.pdf" 2>&1 | sed -n 's/^Title: *//p')" "Cierre del día"
    expect "$pdf.pdf: pages" "$(pdfinfo "$dir/$pdf.pdf" 2>&1 | sed -n 's/^Pages: *//p')" 1
    # 80 x 120 mm, the size SetPage gave after the refused ones.
    expect "$pdf.pdf: the paper" "$(pdfinfo "$dir/$pdf.pdf" 2>&1 | sed -n 's/^Page size: *//p')" \
      "226.772 x 340.157 pts"
    has_text "$pdf.pdf" "$dir/$pdf.pdf" "${receipt_texts[@]}"
    case "$(text_of "$dir/$pdf.pdf")" in
      *Descartado*) fail "$pdf.pdf: the record NewRep forgot was printed" ;;
    esac
  done
  [ ! -e "$dir/no-such-folder" ] || fail "the failed export made its folder"

  expect "the drawer's file: the kick over its start, its length kept" \
    "$(od -An -tx1 "$dir/drawer.bin" | tr -s ' ' | sed 's/^ //')" "1b 70 00 19 fa 46 47 48"
  [ ! -e "$dir/missing.bin" ] || fail "AbrirCaja made the file that did not exist"
}

suite_print() {
  source "$here/../../support/cupsd.sh"
  if ! why=$(cupsd_usable); then
    echo "SKIP: $why"
    exit 77
  fi
  command -v pdftotext >/dev/null || { echo "SKIP: pdftotext is not installed"; exit 77; }
  trap '"$wine_run" --prefix "$prefix" --stop; cupsd_stop' EXIT
  trap 'exit 1' INT TERM
  cupsd_start || exit 1
  cupsd_add_test_printers || exit 1
  cupsd_add_printer TICKET "Impresora de tickets" "$here/../../support/receipt.ppd" || exit 1
  export LC_ALL=C.UTF-8

  run_host print "$ticket" TICKET
  local i
  for i in $(seq 100); do
    [ -z "$(lpstat -W not-completed -o 2>/dev/null)" ] && break
    sleep 0.1
  done
  expect "the jobs completed, each queue's" \
    "$(lpstat -W completed -o 2>/dev/null | awk '{sub(/-[0-9]+$/, "", $1); print $1}')" "TICKET"
  [ -s "$CUPSD_DIR/out/TICKET.out" ] || { fail "nothing was spooled to TICKET"; return; }
  has_text "the spooled job" "$CUPSD_DIR/out/TICKET.out" "Panadería Ñandú" "Café con leche"
  expect "the spooled job's paper" "$(pdfinfo "$CUPSD_DIR/out/TICKET.out" 2>&1 | sed -n 's/^Page size: *//p')" \
    "227 x 510 pts"
  for printer in CAJA OFICINA_HP Zebra_Etiquetas; do
    [ ! -s "$CUPSD_DIR/out/$printer.out" ] || fail "a job went to $printer"
  done
}

suite_$suite "$@"
[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
