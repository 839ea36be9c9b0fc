#!/usr/bin/env bash
# Makes the Windows release, virelo-<version>-win32.zip: the DLL and the
# command-line program stripped, the import library, the headers, the Delphi
# unit and the VB6 module, the documents and examples, and LEEME.txt.
# The same sources give the same bytes: every entry is dated from
# SOURCE_DATE_EPOCH (else the last commit's date), in name order, with fixed
# permissions, and the PE headers carry that date, not the time of the build.
#
# usage: package-windows.sh [--no-build] [--out DIR] [BUILD_DIR]
#   BUILD_DIR   a Windows build tree (default build-windows); one that has
#               not been configured yet is configured here with the toolchain
#               file (VIRELO_WINDOWS_DEPS names the cross-built libraries)
#   --out DIR   where the zip goes (default BUILD_DIR)
#   --no-build  take the DLL and the program as BUILD_DIR has them (the
#               tests do, so that a test never builds)
# Prints the zip's path.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=
out=
no_build=0
die() { echo "package-windows: $*" >&2; exit 1; }
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) no_build=1; shift ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $1" ;;
    *) [ -z "$build" ] || die "one build tree only"; build=$1; shift ;;
  esac
done
build=${build:-$src/build-windows}

if [ ! -f "$build/CMakeCache.txt" ]; then
  [ "$no_build" -eq 0 ] || die "$build is not a configured build tree"
  deps=()
  [ -z "${VIRELO_WINDOWS_DEPS:-}" ] || deps=(-DVIRELO_WINDOWS_DEPS="$VIRELO_WINDOWS_DEPS")
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-i686-w64-mingw32.cmake" "${deps[@]}" >/dev/null
fi
build=$(cd "$build" && pwd)
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
[ "$(cache_value CMAKE_SYSTEM_NAME)" = Windows ] ||
  grep -q '^CMAKE_TOOLCHAIN_FILE:.*mingw' "$build/CMakeCache.txt" || die "$build is not a Windows build tree"
if [ "$no_build" -eq 0 ]; then
  ninja -C "$build" virelo virelo_cli >&2
fi

version=$(cache_value CMAKE_PROJECT_VERSION)
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt"
strip=$(cache_value CMAKE_STRIP)
strip=${strip:-i686-w64-mingw32-strip}
name=virelo-$version-win32
out=${out:-$build}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The date of the release.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if command -v git >/dev/null && git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct)
  else
    # Still the same bytes every time; the earliest date a zip can hold.
    SOURCE_DATE_EPOCH=315532800
    echo "package-windows: no SOURCE_DATE_EPOCH and no git history: the files are dated 1980-01-01" >&2
  fi
fi
export SOURCE_DATE_EPOCH

for f in bin/Virelo.dll bin/virelo.exe src/Virelo.lib; do
  [ -f "$build/$f" ] || die "$build/$f is missing (build the tree, or leave out --no-build)"
done
# The bindings are shipped as they are in the sources.
for f in bindings/delphi/Virelo.pas bindings/vb6/Virelo.bas; do
  [ -f "$src/$f" ] || die "$src/$f is missing: the release ships the Delphi unit and the VB6 module"
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/$name
mkdir -p "$root/include/virelo" "$root/docs" "$root/examples" "$root/delphi" "$root/vb6"
# strip stamps the PE header with SOURCE_DATE_EPOCH; the build wrote none.
"$strip" -o "$root/Virelo.dll" "$build/bin/Virelo.dll"
"$strip" -o "$root/virelo.exe" "$build/bin/virelo.exe"
cp "$build/src/Virelo.lib" "$root/"
cp "$src/include/virelo/virelo.h" "$src/include/virelo/virelo_ext.h" "$root/include/virelo/"
cp "$src/bindings/delphi/Virelo.pas" "$root/delphi/"
cp "$src/bindings/vb6/Virelo.bas" "$root/vb6/"
# The host developer's guide, and what the cookbook links to, where its
# links lead.
cp "$src/README.md" "$root/"
cp "$src/docs/language.md" "$src/docs/cookbook.md" "$src"/docs/*-page1.png "$root/docs/"
cp "$src"/examples/*.rep "$src"/examples/*.tsv "$root/examples/"
# Spanish, for Notepad: UTF-8 with its mark, and CRLF line ends.
{
  printf '\357\273\277'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$src/packaging/windows/LEEME.txt"
} >"$root/LEEME.txt"

# The build tree's own paths must not reach the release, nor the libraries'.
deps=$(cache_value VIRELO_WINDOWS_DEPS)
deps=${deps:-$src/build-windows-deps}
for f in "$root/Virelo.dll" "$root/virelo.exe" "$root/Virelo.lib"; do
  if strings -a "$f" | grep -F -e "$build" -e "$src/" -e "$deps/" | head -3 | grep .; then
    die "$(basename "$f") names the build or the source folder"
  fi
done

rm -f "$out/$name.zip"
python3 - "$stage" "$name" "$out/$name.zip" <<'EOF'
import os, sys, time, zipfile
stage, name, target = sys.argv[1:]
# Zip dates are local times of day with no zone: written in UTC, and
# never before 1980, which the format cannot hold.
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
paths = []
for folder, dirs, files in os.walk(os.path.join(stage, name)):
    for f in files:
        paths.append(os.path.relpath(os.path.join(folder, f), stage))
with zipfile.ZipFile(target + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for path in sorted(p.replace(os.sep, "/") for p in paths):
        info = zipfile.ZipInfo(path, stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3  # Unix, so that the permissions below are read
        mode = 0o755 if path.endswith((".exe", ".dll")) else 0o644
        info.external_attr = (0o100000 | mode) << 16
        with open(os.path.join(stage, path), "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
os.replace(target + ".part", target)
EOF
echo "$out/$name.zip"
