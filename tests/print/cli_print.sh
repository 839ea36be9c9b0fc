#!/usr/bin/env bash
# virelo print's --copies and --strict against the test server's printers
# (run by with_servers.sh): usage cli_print.sh VIRELO LISTADO.rep
set -u
virelo=$1 listado=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d /tmp/virelo-cli-print.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for r in 1 2 3; do printf 'FILA\tCODIGO\tR%02d\nFILA\tTEXTO\tfila %d\n' "$r" "$r"; done >data.tsv
{ echo "IMPRESORA 'NADA'"; cat "$listado"; } >nada.rep
jobs_on() { lpstat -W all -o "$1" 2>/dev/null | wc -l; }
all_jobs() { lpstat -W all -o 2>/dev/null | wc -l; }

# --strict: a chosen printer that does not exist prints nothing; one that does, or none chosen, prints.
# definition|options|exit|printer that gets one job, or - for no job|what standard error holds
while IFS='|' read -r rep options code printer says; do
  before=$(all_jobs)
  [ "$printer" = - ] || on_before=$(jobs_on "$printer")
  # shellcheck disable=SC2086
  "$virelo" print "$rep" --data data.tsv $options >out.txt 2>err.txt
  got=$?
  why="print $rep $options"
  [ "$got" -eq "$code" ] || fail "$why: exit $got, expected $code: $(cat err.txt)"
  grep -qF -- "$says" err.txt || fail "$why: says '$(cat err.txt)', expected '$says'"
  if [ "$printer" = - ]; then
    [ "$(all_jobs)" -eq "$before" ] || fail "$why: a job was made"
  else
    [ "$(jobs_on "$printer")" -eq $((on_before + 1)) ] || fail "$why: no job on $printer"
    [ "$(all_jobs)" -eq $((before + 1)) ] || fail "$why: more than one job"
  fi
done <<CASES
$listado|--strict --printer NADA*|3|-|virelo: no printer matches 'NADA*'; nothing printed (--strict)
nada.rep|--strict|3|-|virelo: the definition's printer matches no printer; nothing printed (--strict)
nada.rep|--strict --printer caja --wait=20|0|CAJA|on CAJA completed
$listado|--strict --wait=20|0|Zebra_Etiquetas|on Zebra_Etiquetas completed
$listado|--printer NADA* --wait=20|0|Zebra_Etiquetas|warning: no printer matches 'NADA*'; printing on Zebra_Etiquetas
CASES
grep -q warning err.txt || fail "without --strict the fallback is not named"

# --copies: one job each, each the whole report.
before=$(jobs_on CAJA)
"$virelo" print "$listado" --data data.tsv --printer caja --copies 3 --wait=20 2>copies.err
code=$?
[ "$code" -eq 0 ] || fail "--copies 3: exit $code: $(cat copies.err)"
[ "$(grep -c '^virelo: job [0-9]* on CAJA completed$' copies.err)" -eq 3 ] || fail "--copies 3 says: $(cat copies.err)"
[ "$(jobs_on CAJA)" -eq $((before + 3)) ] || fail "--copies 3: $(($(jobs_on CAJA) - before)) jobs on CAJA"
pages=$(pdfinfo "$CUPSD_DIR/out/CAJA.out" 2>/dev/null | awk '/^Pages:/ {print $2}')
[ "${pages:-0}" -eq 1 ] || fail "the last copy holds ${pages:-no} pages, expected the whole report's 1"

# A copy that is refused stops the rest; --copies 0 is no request.
cupsreject OFICINA_HP
"$virelo" print "$listado" --data data.tsv --printer OFICINA_HP --copies 2 2>reject.err
code=$?
cupsaccept OFICINA_HP
[ "$code" -eq 3 ] || fail "--copies on a printer that rejects: exit $code"
grep -q 'stopped after 0 of 2 copies' reject.err || fail "refused copies: $(cat reject.err)"
[ "$(grep -c 'No se pudo imprimir' reject.err)" -eq 1 ] || fail "the second copy was tried: $(cat reject.err)"
"$virelo" print "$listado" --data data.tsv --copies 0 2>/dev/null
[ $? -eq 64 ] || fail "--copies 0 is not a usage error"

# A preview needs an installed printer: with none, the command says so and what works instead.
env -u DISPLAY "$virelo" preview "$listado" --data data.tsv 2>preview.err
grep -q 'installed printer' preview.err && fail "a preview with printers blames the printer: $(cat preview.err)"
for printer in $(lpstat -e); do lpadmin -x "$printer"; done
[ -z "$(lpstat -e)" ] || fail "printers left: $(lpstat -e)"
env -u DISPLAY "$virelo" preview "$listado" --data data.tsv 2>preview.err
code=$?
[ "$code" -eq 1 ] || fail "preview without printers: exit $code"
grep -qx 'virelo: ERROR: No hay impresora definida.' preview.err || fail "preview without printers: $(cat preview.err)"
grep -qx 'virelo: a preview needs an installed printer, as PreviewRep does; virelo render writes a PDF or PNG pages without one' \
  preview.err || fail "preview without printers does not say a printer is needed: $(cat preview.err)"

[ "$failures" -eq 0 ] && echo "cli print: all checks passed"
exit $((failures > 0))
