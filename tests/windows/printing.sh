#!/usr/bin/env bash
# Printing from Windows programs under wine into a throwaway cupsd with the
# print tests' three printers: wine's spooler hands each document to the
# server, where the job's name, its paper and the spooled file's text are read.
# usage: printing.sh WINE_RUN PREFIX platform PRINTING_HOST.exe
#        printing.sh WINE_RUN PREFIX library  WIN_PRINT_HOST.exe LISTADO.rep
#        printing.sh WINE_RUN PREFIX paper    WIN_PRINT_HOST.exe
# Exit 77 (skipped) where no cupsd can run.
set -u
wine_run=$1 prefix=$2 suite=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/cupsd.sh"

if ! why=$(cupsd_usable); then
  echo "SKIP: $why"
  exit 77
fi
for tool in ipptool pdftotext pdfinfo; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
trap '"$wine_run" --prefix "$prefix" --stop; cupsd_stop' EXIT
trap 'exit 1' INT TERM
# The paper's cases read the PostScript the server was given.
[ "$suite" = paper ] && export CUPSD_EXTRA_CONF="PreserveJobFiles Yes"
cupsd_start || exit 1
cupsd_add_test_printers || exit 1
if [ "$suite" = paper ]; then
  cupsd_add_printer TICKET "Impresora de tickets" "$here/../support/receipt.ppd" || exit 1
fi
# Wine hands the job's name to the print system in the code set of the
# locale: UTF-8, as the server wants it.
export LC_ALL=C.UTF-8

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
expect() {  # expect WHAT GOT WANTED
  [ "$2" = "$3" ] || fail "$1: got \"$2\", expected \"$3\""
}
win() { "$wine_run" --prefix "$prefix" "$@" | tr -d '\r'; }
# A host that checks for itself: its failures are ours.
run_host() {
  local status=0
  "$wine_run" --prefix "$prefix" "$@" >"$CUPSD_DIR/host.out" || status=$?
  tr -d '\r' <"$CUPSD_DIR/host.out"
  [ "$status" -eq 0 ] || fail "$* exited with $status"
}

socket_uri="ipp://$(printf %s "$CUPS_SERVER" | sed 's,/,%2F,g')/"
jobs_test=$CUPSD_DIR/jobs.test
cat >"$jobs_test" <<'TEST'
{
  NAME "jobs"
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs $which
  ATTR name requesting-user-name root
  ATTR keyword requested-attributes job-id,job-name,job-state,job-printer-uri,media
  STATUS successful-ok
}
TEST
# The jobs newer than the last forget, oldest first, one line each:
# printer|name|state|media.
seen=0
jobs_of() {
  ipptool -tv -d which="$1" "$socket_uri" "$jobs_test" 2>&1 | sed '$a\        -- separator --' | {
    local line id=0 name= state= media= printer=
    while IFS= read -r line; do
      case "$line" in
        *"job-printer-uri (uri) = "*) printer=${line##*/} ;;
        *"job-name (nameWithoutLanguage) = "*) name=${line#*= } ;;
        *"media (keyword) = "*) media=${line#*= } ;;
        *"job-state (enum) = "*) state=${line#*= } ;;
        *"job-id (integer) = "*) id=${line#*= } ;;
        *"-- separator --"*)
          [ "$id" -gt "$seen" ] && echo "$id|$printer|$name|$state|$media"
          id=0 name= state= media= printer= ;;
      esac
    done
  } | sort -n | cut -d'|' -f2-
}
# Waits (up to 10 s) until no new job is pending, then lists the finished ones.
finished() {
  local i
  for i in $(seq 100); do
    [ -z "$(jobs_of not-completed)" ] && break
    sleep 0.1
  done
  jobs_of completed
}
forget() {
  seen=$(ipptool -tv -d which=all "$socket_uri" "$jobs_test" 2>&1 |
         awk -F' = ' '/job-id \(integer\)/ {if ($2 > m) m = $2} END {print m + 0}')
}
# The spooled file's text, its lines' blanks made one, "--- page ---" after each page.
spooled_text() {
  pdftotext -layout "$CUPSD_DIR/out/$1.out" - 2>/dev/null | sed 's/\f/\n--- page ---\n/g' | sed 's/[[:space:]]\+/ /g; s/^ //; s/ $//' | grep -v '^$'
}
# Where a word first lies on page 1 of the spooled file: "xMin yMin" in points from the top left.
word_at() {
  pdftotext -bbox -f 1 -l 1 "$CUPSD_DIR/out/$1.out" - 2>/dev/null |
    awk -v w="$2" -F'"' '$0 ~ ">" w "</word>" {printf "%.0f %.0f\n", $2, $4; exit}'
}
page_size() { pdfinfo "$CUPSD_DIR/out/$1.out" 2>/dev/null | awk -F': +' '/^Page size/ {print $2}' | sed 's/ (.*//'; }
# The bounding box of the newest job's document as the server took it.
spooled_box() {
  local file
  file=$(ls "$CUPSD_DIR"/spool/d*-001 2>/dev/null | sort | tail -1)
  [ -n "$file" ] && sed -n 's/^%%BoundingBox: //p' "$file" | head -1
}
page_count() { pdfinfo "$CUPSD_DIR/out/$1.out" 2>/dev/null | awk '/^Pages:/ {print $2}'; }

# The spooler's list and device-context jobs, below the engine.
suite_platform() {
  local host=$1 out
  expect "the printer list: names, descriptions and the default" "$(win "$host" list)" \
"CAJA|Caja principal (tickets)|
OFICINA_HP|HP LaserJet de oficina|
Zebra_Etiquetas|Zebra de etiquetas|default"

  local paper printer size
  # paper|printer|the job's media|the spooled page size in points
  for paper in "a4|OFICINA_HP|A4|595 x 842 pts" "letter|CAJA|Letter|612 x 792 pts"; do
    IFS='|' read -r name printer media size <<<"$paper"
    forget
    out=$(win "$host" job "$printer" "$name")
    expect "job on $printer: what the host says" "$out" ""
    expect "job on $printer: the job" "$(finished)" "$printer|Café Ñandú|completed|$media"
    expect "job on $printer: the paper" "$(page_size "$printer")" "$size"
    expect "job on $printer: the text, a page each" "$(spooled_text "$printer")" \
"Página uno
--- page ---
Página dos
--- page ---"
  done

  # asked for|what the device context has|the warning: a paper of the
  # driver's, the same turned, one given in inches; a size the driver lacks
  # goes on the nearest it has (the smallest that holds it, else the one that
  # falls least short), turned as the page is
  local asked context warning
  while IFS='|' read -r asked context warning; do
    expect "the paper for $asked mm" "$(win "$host" paper CAJA $asked)" "$context${warning:+
$warning}"
  done <<'SIZES'
210 297|210 x 297 mm|
297 210|297 x 210 mm|
215.9 279.4|216 x 279 mm|
80 200|216 x 279 mm|AVISO: La impresora CAJA no admite papel de 80 x 200 mm; se imprime en 215.9 x 279.4 mm (US Letter), ajustado a la hoja.
420 297|297 x 210 mm|AVISO: La impresora CAJA no admite papel de 420 x 297 mm; se imprime en 210 x 297 mm (A4), ajustado a la hoja.
SIZES

  forget
  out=$(win "$host" abandon CAJA)
  expect "an unfinished document: what the host says" "$out" ""
  sleep 1
  expect "an unfinished document prints nothing" "$(finished)" ""

  out=$(win "$host" missing)
  case "$out" in
    "ERROR: No se pudo imprimir en NADA: "?*) ;;
    *) fail "a printer that does not exist: got \"$out\"" ;;
  esac
}

# PrintRep through the DLL's exports, as a host calls them.
suite_library() {
  local host=$1 listado=$2 printer expected
  run_host "$host" "$listado" list

  forget
  run_host "$host" "$listado" print
  expect "the jobs: printer, name (UTF-8 from either encoding), paper" "$(finished)" \
"Zebra_Etiquetas|Listado de prueba|completed|A4
OFICINA_HP|Café del día|completed|A4
CAJA|Caja Ñandú|completed|A4
Zebra_Etiquetas|Virelo|completed|A4"
  expected=$(win "$host" "$listado" expected)
  for printer in Zebra_Etiquetas OFICINA_HP CAJA; do
    expect "the report printed on $printer" "$(spooled_text $printer)" "$expected"
    expect "the paper on $printer" "$(page_size $printer)" "595 x 842 pts"
  done
  # Page points land on the paper's: the left margin is 10 mm (28 pt), the
  # text field 40 mm in from it (142 pt); the first record's band starts
  # 30 mm (85 pt) down, its text a little lower.
  expect "the header's place" "$(word_at CAJA CABECERA | cut -d' ' -f1)" "28"
  expect "the first record's place" "$(word_at CAJA R01)" "28 87"
  expect "the text field's place" "$(word_at CAJA Café | cut -d' ' -f1)" "142"

  # The job is open when the layout finds no room: it is abandoned.
  forget
  run_host "$host" "$listado" noroom
  sleep 1
  expect "a failed pass prints nothing" "$(finished)" ""

  # Last: a process without the server takes the printers out of the prefix.
  local server=$CUPS_SERVER
  export CUPS_SERVER=/nonexistent/virelo-test/cups.sock
  run_host "$host" "$listado" none
  export CUPS_SERVER=$server
}

# A receipt through the DLL onto the paper the report asks for: the job's
# media, the page the server made of the PostScript and the PostScript's own
# bounding box, where the text lands (the page is scaled down where the
# paper is narrower), and the warning where the driver has not the paper.
suite_paper() {
  local host=$1 printer size media points box x message status out
  while IFS='|' read -r printer size media points box x message; do
    forget
    status=0
    "$wine_run" --prefix "$prefix" "$host" paper "$printer" $size >"$CUPSD_DIR/host.out" || status=$?
    out=$(tr -d '\r' <"$CUPSD_DIR/host.out")
    expect "$size mm on $printer: the host's exit" "$status" 0
    expect "$size mm on $printer: the warning" "$out" "$message"
    expect "$size mm on $printer: the job" "$(finished)" "$printer|Recibo ${size/ / x }|completed|$media"
    expect "$size mm on $printer: the page" "$(page_size "$printer")" "$points"
    expect "$size mm on $printer: the PostScript's box" "$(spooled_box)" "$box"
    expect "$size mm on $printer: the text's left edge" "$(word_at "$printer" Linea1 | cut -d' ' -f1)" "$x"
  done <<'CASES'
TICKET|80 180|X80MMY180MM|227 x 510 pts|0 0 226 510|71|
TICKET|58 297|X58MMY297MM|164 x 842 pts|0 0 163 841|71|
TICKET|80 297|X80MMY297MM|227 x 842 pts|0 0 226 841|71|
TICKET|80 150|X80MMY180MM|227 x 510 pts|0 0 226 510|71|AVISO: La impresora TICKET no admite papel de 80 x 150 mm; se imprime en 80 x 180 mm (Roll 80 x 180 mm), ajustado a la hoja.
TICKET|100 100|X80MMY297MM|227 x 842 pts|0 0 226 841|57|AVISO: La impresora TICKET no admite papel de 100 x 100 mm; se imprime en 80 x 297 mm (Roll 80 x 297 mm), ajustado a la hoja.
CAJA|80 180|Letter|612 x 792 pts|0 0 612 792|71|AVISO: La impresora CAJA no admite papel de 80 x 180 mm; se imprime en 215.9 x 279.4 mm (US Letter), ajustado a la hoja.
CASES
}

suite_$suite "$@"
[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
