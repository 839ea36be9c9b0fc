#!/usr/bin/env bash
# Writes a PDF with a Linux program and with its Windows build (under wine,
# in the prefix given), the same arguments to both (@PDF@ stands for the
# file each writes), and compares the two:
#   - the words and their boxes as poppler reads them back, page by page;
#   - every object once the streams are uncompressed (but the identifier,
#     which hashes the file's length);
#   - every byte, where the Linux build compresses with zlib as the Windows
#     build does (libdeflate packs the same streams differently).
# Exit 77 when the Linux program has not been built.
# usage: pdf_parity.sh WINEPREFIX LINUX_BUILD OUT_DIR LINUX_PROGRAM WINDOWS_PROGRAM.exe [ARGS...]
set -uo pipefail
prefix=$1 linux_build=$2 out=$3 linux=$4 windows=$5
shift 5
[ -x "$linux" ] || { echo "SKIP: no $linux (build the Linux tree first)"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out" && mkdir -p "$out"
export SOURCE_DATE_EPOCH=1700000000
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
args_for() { local a; for a in "${@:2}"; do [ "$a" = @PDF@ ] && echo "$out/$1.pdf" || echo "$a"; done; }
# The Windows side gets absolute paths as Windows writes them (wine's Z: is
# the Linux root): a Windows command line takes "/word" for an option.
windows_path() { local a; while read -r a; do [ "${a#/}" != "$a" ] && echo "Z:${a//\//\\}" || echo "$a"; done; }

mapfile -t linux_args < <(args_for linux "$@")
mapfile -t windows_args < <(args_for windows "$@" | windows_path)
"$linux" "${linux_args[@]}" >"$out/linux.out" 2>&1 || { cat "$out/linux.out"; echo "FAIL: $linux exited with an error"; exit 1; }
bash "$here/../../scripts/wine-run.sh" --prefix "$prefix" "$windows" "${windows_args[@]}" >"$out/windows.out" 2>&1 ||
  { cat "$out/windows.out"; echo "FAIL: $windows exited with an error"; exit 1; }
for side in linux windows; do
  [ -s "$out/$side.pdf" ] || { echo "FAIL: no $side.pdf written"; exit 1; }
done

# Words with their boxes (and the pages with their sizes), as poppler reads them.
for side in linux windows; do
  pdftotext -bbox-layout "$out/$side.pdf" - | grep -E '<(page|word) ' >"$out/$side.words"
done
[ -s "$out/linux.words" ] || fail "no words read back from linux.pdf"
if ! diff -q "$out/linux.words" "$out/windows.words" >/dev/null; then
  diff "$out/linux.words" "$out/windows.words" | head -20
  fail "the words or their positions differ (< Linux, > Windows)"
fi

# The objects, streams uncompressed; the identifier aside.
for side in linux windows; do
  qpdf --qdf --object-streams=disable --stream-data=uncompress "$out/$side.pdf" "$out/$side.qdf"
  LC_ALL=C grep -av '^  /ID \[' "$out/$side.qdf" >"$out/$side.objects"
done
cmp -s "$out/linux.objects" "$out/windows.objects" ||
  fail "the documents differ beyond compression: $(cmp "$out/linux.objects" "$out/windows.objects")"

if grep -q '^LIBDEFLATE_FOUND:INTERNAL=1' "$linux_build/CMakeCache.txt" 2>/dev/null; then
  echo "bytes not compared: the Linux build compresses with libdeflate"
elif cmp -s "$out/linux.pdf" "$out/windows.pdf"; then
  echo "byte-identical: $(wc -c <"$out/linux.pdf") bytes"
else
  fail "the files differ though both compress with zlib: $(cmp "$out/linux.pdf" "$out/windows.pdf")"
fi
[ "$failures" -eq 0 ] && echo "same words, positions and objects: $(grep -c '<word ' "$out/linux.words") words"
exit $((failures == 0 ? 0 : 1))
