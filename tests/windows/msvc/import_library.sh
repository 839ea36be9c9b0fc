#!/usr/bin/env bash
# The shipped import library: short import objects only (what links with
# /SAFESEH), no path of the build in it, and the same bytes when made again
# from the same definition file in another folder.
# usage: import_library.sh LLVM_DLLTOOL Virelo.def Virelo.lib SOURCE_DIR BUILD_DIR
set -u
dlltool=$1 def=$2 lib=$3 source=$4 build=$5
fail() { echo "FAIL: $*"; exit 1; }
[ -s "$lib" ] || fail "$lib is missing"
members=$(ar t "$lib" | sort -u)
[ "$members" = "Virelo.dll" ] || fail "members named other than the DLL: $(echo $members)"
for folder in "$source" "$build"; do
  if strings -a "$lib" | grep -qF "$folder"; then fail "the library names $folder"; fi
done
other=$(mktemp -d)
trap 'rm -rf "$other"' EXIT
(cd "$other" && "$dlltool" -m i386 -k -d "$def" -D Virelo.dll -l again.lib) || fail "llvm-dlltool failed"
cmp -s "$lib" "$other/again.lib" || fail "made again elsewhere, the library differs"
echo "ok: $(ar t "$lib" | wc -l) short import objects, no path, the same bytes again"
