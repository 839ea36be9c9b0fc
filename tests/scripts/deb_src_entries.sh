#!/usr/bin/env bash
# scripts/deb-src-entries.sh against an apt configuration made up here: the
# one-line and the deb822 forms, with what must be left out beside what must
# be kept, and apt's Release files saying which repositories are Debian's.
# usage: deb_src_entries.sh SOURCE_DIR
set -u
source_dir=$1
for tool in apt-get apt-config; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
work=$(mktemp -d /tmp/virelo-apt.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
etc=$work/etc lists=$work/lists
mkdir -p "$etc/sources.list.d" "$etc/apt.conf.d" "$etc/preferences.d" "$etc/trusted.gpg.d" "$lists/partial"
printf 'Dir::Etc "%s/";\nDir::State::Lists "%s/";\nAPT::Architecture "amd64";\nAPT::Architectures { "amd64"; };\n' \
  "$etc" "$lists" >"$work/apt.conf"

cat >"$etc/sources.list" <<'LIST'
# deb http://mirror.example.invalid/debian bookworm non-free
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://mirror.example.invalid/debian/ bookworm main contrib  # the archive
deb http://other.example.invalid/apt stable main
deb http://mirror.example.invalid/debian bookworm-backports main
deb-src http://mirror.example.invalid/debian bookworm-backports main
LIST
cat >"$etc/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
URIs: http://mirror.example.invalid/debian
Suites: bookworm-updates
Components: contrib
Enabled: no

# Keyring given inline, an option kept, and a URI that is not Debian's.
Types: deb
URIs: http://mirror.example.invalid/debian http://other.example.invalid/apt
Suites: bookworm-updates
Components: main
Architectures: amd64
Check-Valid-Until: no
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb deb-src
URIs: http://security.example.invalid/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
# What apt update would have left: Release files and an index per entry.
release() {  # release FILE-PREFIX ORIGIN
  printf 'Origin: %s\nLabel: %s\nSuite: x\nCodename: x\n' "$2" "$2" >"$lists/$1_Release"
}
index() { : >"$lists/$1"; }
release mirror.example.invalid_debian_dists_bookworm Debian
release mirror.example.invalid_debian_dists_bookworm-updates Debian
release mirror.example.invalid_debian_dists_bookworm-backports Debian
release security.example.invalid_debian-security_dists_bookworm-security Debian
release other.example.invalid_apt_dists_stable Other
release other.example.invalid_apt_dists_bookworm-updates Other
for d in mirror.example.invalid_debian_dists_bookworm mirror.example.invalid_debian_dists_bookworm-updates \
         mirror.example.invalid_debian_dists_bookworm-backports \
         security.example.invalid_debian-security_dists_bookworm-security other.example.invalid_apt_dists_stable \
         other.example.invalid_apt_dists_bookworm-updates; do
  index "${d}_main_binary-amd64_Packages"
done
index mirror.example.invalid_debian_dists_bookworm-backports_main_source_Sources
index security.example.invalid_debian-security_dists_bookworm-security_main_source_Sources

got=$(APT_CONFIG=$work/apt.conf bash "$source_dir/scripts/deb-src-entries.sh" 2>&1) ||
  { echo "$got"; echo "FAIL: deb-src-entries.sh exited with an error"; exit 1; }
# Left out: the commented line, the other origin, the disabled stanza, and
# the suites that have sources already (backports, security).
expected=$(cat <<'EXPECTED'
Types: deb-src
URIs: http://mirror.example.invalid/debian/
Suites: bookworm
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://mirror.example.invalid/debian
Suites: bookworm-updates
Components: main
Check-Valid-Until: no
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----
EXPECTED
)
if [ "$got" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$got")
  echo "FAIL: not the entries expected (< expected, > got)"
  exit 1
fi
# apt reads the result as the source entries of those suites.
printf '%s\n' "$got" >"$etc/sources.list.d/virelo-src.sources"
uris=$(APT_CONFIG=$work/apt.conf apt-get update --print-uris 2>&1 | grep -o "'[^']*/source/Sources[^']*'" | sort)
expected_uris="'http://mirror.example.invalid/debian/dists/bookworm-backports/main/source/Sources.xz'
'http://mirror.example.invalid/debian/dists/bookworm-updates/main/source/Sources.xz'
'http://mirror.example.invalid/debian/dists/bookworm/contrib/source/Sources.xz'
'http://mirror.example.invalid/debian/dists/bookworm/main/source/Sources.xz'
'http://security.example.invalid/debian-security/dists/bookworm-security/main/source/Sources.xz'"
if [ "$uris" != "$expected_uris" ]; then
  diff <(echo "$expected_uris") <(echo "$uris")
  echo "FAIL: apt does not read the entries as expected (< expected, > got)"
  exit 1
fi
echo "ok: $(grep -c '^Types: deb-src' <<<"$got") entries, read back by apt"
