#!/usr/bin/env bash
# The Debian package as a machine gets it: made with CPack from a Linux
# build tree, installed with apt-get, a host built with nothing but
# `pkg-config --cflags --libs virelo` against the installed files, run, and
# the package purged again. It must be the installed library and module the
# host maps, files of the package; any other copy on the machine fails the
# check by name. Needs root (it installs a package): otherwise it says so
# and does nothing.
#   check-deb.sh [BUILD_DIR]   default: build
#   check-deb.sh --purge       only removes a package a killed run left, so
#                              that the tests before the check see none
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
say() { echo "check-deb: $*"; }
fail() { echo "check-deb: FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' virelo 2>/dev/null | grep -q 'ok installed'; }

if [ "$(id -u)" -ne 0 ]; then
  say "skipped: installing the package needs root"
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
if installed; then
  say "purging the virelo package a previous run left installed"
  apt-get purge -y -qq virelo >/dev/null
fi
[ "${1:-}" != --purge ] || exit 0
build=$(cd "${1:-$src/build}" && pwd)
work=$(mktemp -d)
purge() {
  if installed; then apt-get purge -y -qq virelo >/dev/null || echo "check-deb: could not purge virelo" >&2; fi
  rm -rf "$work"
}
trap purge EXIT

(cd "$build" && cpack -G DEB -B "$work/deb") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/deb/virelo_*.deb)
say "$(basename "$deb"), $(stat -c %s "$deb") bytes; Depends: $(dpkg-deb -f "$deb" Depends)"
apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install $deb"; }

# By the file's real path: /lib is /usr/lib on Debian 12, and dpkg knows the latter.
owned() { dpkg-query -S "$(readlink -f "$1")" 2>/dev/null | grep -q '^virelo:'; }
pc=$(pkg-config --path virelo) || fail "pkg-config finds no virelo.pc"
owned "$pc" || fail "pkg-config reads $pc, which is not the package's (a stale install?)"
flags=$(pkg-config --cflags --libs virelo)
case " $flags " in *"$src"*|*"$build"*) fail "the flags name the source or build tree: $flags" ;; esac

# The host from a folder of its own, with nothing of the sources but its file.
cp "$src/tests/package/deb_host.c" "$work/"
# shellcheck disable=SC2086
(cd "$work" && cc -std=c99 -Wall -Wextra -Werror deb_host.c $flags -o deb_host) || fail "the host does not build"
example=/usr/share/doc/virelo/examples/ticket.rep
(cd "$work" && env -u LD_LIBRARY_PATH -u VIRELO_MODULE_DIR CUPS_SERVER=/nonexistent/virelo-deb/cups.sock DISPLAY= \
  ./deb_host "$example" host.pdf) >"$work/host.out" 2>"$work/host.err" || { cat "$work/host.out" "$work/host.err"; fail "the host failed"; }
cat "$work/host.out"
for lib in /libvirelo.so.0 /virelo/virelo-cups.so; do
  path=$(sed -n "s|^mapped \(.*$lib.*\)|\1|p" "$work/host.out" | head -1)
  [ -n "$path" ] || fail "the host did not map ${lib#/}"
  owned "$path" || fail "the host mapped $path, not a file of the package"
done
if grep '^mapped ' "$work/host.out" | grep -F -e "$src" -e "$build"; then fail "the host mapped files of the tree"; fi
pdftotext "$work/host.pdf" - | grep -q 'Pan de pueblo instalado' || fail "the host's PDF lacks the value it gave"

# The installed program on the installed example.
resolved=$(ldd /usr/bin/virelo | awk '$1 ~ /^libvirelo\.so/ { print $3 }')
owned "$resolved" || fail "/usr/bin/virelo loads libvirelo from '$resolved'"
(cd "$work" && env -u LD_LIBRARY_PATH virelo render "$example" --data "${example%.rep}.tsv" -o cli.pdf) >/dev/null ||
  fail "virelo render of the installed example"
[ "$(pdfinfo "$work/cli.pdf" | awk '$1 == "Pages:" { print $2 }')" -ge 1 ] || fail "virelo render wrote no page"
for doc in README.md docs/language.md docs/cookbook.md; do
  [ -s "/usr/share/doc/virelo/$doc" ] || fail "/usr/share/doc/virelo/$doc is not installed"
done
for file in /usr/share/man/man1/virelo.1 /usr/share/bash-completion/completions/virelo; do
  owned "$file" || fail "$file is not a file of the package"
done
man -l /usr/share/man/man1/virelo.1 2>/dev/null | grep -q 'virelo render' || fail "man virelo shows no render"

apt-get purge -y -qq virelo >/dev/null || fail "apt-get purge virelo"
[ ! -e /usr/lib/libvirelo.so.0 ] || fail "the purge left /usr/lib/libvirelo.so.0"
say "ok: installed, a host built by pkg-config ran on the installed library and module, purged"
