#!/usr/bin/env bash
# Prints, in the deb822 form of a .sources file, the deb-src entries that
# match this machine's own deb entries for Debian's archive: the same URIs,
# suites, components and keyring (Signed-By, inline keys too), read from
# sources.list and sources.list.d (one-line .list and deb822 .sources files).
# A repository counts as Debian's when apt's copy of its Release file (made
# by apt-get update) says Origin: Debian, so a third-party repository, which
# may publish no sources, is left out; so is a suite that already has a
# deb-src entry. Prints nothing when there is none to add. Honours
# APT_CONFIG, as apt does.
# usage: deb-src-entries.sh
set -euo pipefail

eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"

# "URI SUITE" of the index targets of one type whose Release names Debian.
targets() {
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(ORIGIN)' "Target-Of: $1" |
    awk '$3 == "Debian" { sub(/\/+$/, "", $1); print $1, $2 }' | sort -u
}
binaries=$(targets deb)
sources=$(targets deb-src)
wanted=$(comm -23 <(printf '%s\n' "$binaries") <(printf '%s\n' "$sources") | sed '/^$/d')
[ -n "$wanted" ] || exit 0

files=()
[ -f "${list:-}" ] && files+=("$list")
if [ -d "${parts:-}" ]; then
  for f in "$parts"*.list "$parts"*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
fi
[ ${#files[@]} -gt 0 ] || exit 0

printf '%s\n' "$wanted" | awk '
  # The wanted "URI SUITE" pairs come first, on standard input.
  FILENAME == "-" { want[$1 " " $2] = 1; next }

  function trimmed(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
  # A stanza per URI, with the wanted suites of that URI only; nothing for
  # a disc, which holds no sources.
  function emit(uris, suites, components, options,   nu, u, ns, s, i, j, list, bare) {
    nu = split(uris, u, /[ \t]+/)
    ns = split(suites, s, /[ \t]+/)
    for (i = 1; i <= nu; ++i) {
      if (u[i] == "" || u[i] ~ /^cdrom:/) continue
      bare = u[i]; sub(/\/+$/, "", bare)
      list = ""
      for (j = 1; j <= ns; ++j)
        if (s[j] != "" && ((bare " " s[j]) in want) && !((bare " " s[j]) in done)) {
          done[bare " " s[j]] = 1
          list = list (list == "" ? "" : " ") s[j]
        }
      if (list == "") continue
      printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\n", (printed++ ? "\n" : ""), u[i], list
      if (components != "") printf "Components: %s\n", components
      if (options != "") printf "%s", options
    }
  }

  # An option of the one-line form as the deb822 field of the same name.
  function field_name(key,   n, w, i, name) {
    n = split(tolower(key), w, "-")
    for (i = 1; i <= n; ++i) name = name (i > 1 ? "-" : "") toupper(substr(w[i], 1, 1)) substr(w[i], 2)
    return name
  }

  # One-line form: deb [option=value ...] URI SUITE [COMPONENT ...]
  function one_line(line,   n, t, i, k, options, bracket, parts, key, components) {
    sub(/#.*/, "", line)
    n = split(trimmed(line), t, /[ \t]+/)
    if (n < 3 || t[1] != "deb") return
    i = 2
    options = ""
    if (substr(t[i], 1, 1) == "[") {
      bracket = ""
      for (; i <= n; ++i) {
        bracket = bracket " " t[i]
        if (t[i] ~ /\]$/) { ++i; break }
      }
      gsub(/[\[\]]/, " ", bracket)
      split(trimmed(bracket), parts, /[ \t]+/)
      for (k = 1; k in parts; ++k) {
        if (parts[k] !~ /^[A-Za-z-]+=/) continue
        key = tolower(substr(parts[k], 1, index(parts[k], "=") - 1))
        if (key == "arch" || key == "lang" || key == "target") continue  # which binary indexes
        options = options field_name(key) ": " substr(parts[k], index(parts[k], "=") + 1) "\n"
      }
    }
    if (i + 1 > n) return
    components = ""
    for (k = i + 2; k <= n; ++k) components = components (k > i + 2 ? " " : "") t[k]
    emit(t[i], t[i + 1], components, options)
  }

  # deb822 form: stanzas apart by blank lines, a field continued on lines
  # that start with a blank.
  function stanza_end(   f, types, enabled, options, i, n, names) {
    if (count == 0) return
    types = " " tolower(field["types"]) " "
    enabled = tolower(trimmed(field["enabled"]))
    if (types ~ / deb / && enabled != "no") {
      options = ""
      for (i = 1; i <= count; ++i) {
        f = order[i]
        if (f ~ /^(types|uris|suites|components|enabled)$/ || f ~ /^(architectures|languages|targets)(-add|-remove)?$/)
          continue
        options = options raw[f]
      }
      emit(trimmed(field["uris"]), trimmed(field["suites"]), trimmed(field["components"]), options)
    }
    delete field; delete raw; delete order
    count = 0; last = ""
  }
  FNR == 1 { stanza_end() }
  FILENAME !~ /\.sources$/ { one_line($0); next }
  /^#/ { next }
  /^[ \t]*$/ { stanza_end(); next }
  /^[ \t]/ {
    if (last != "") { field[last] = field[last] " " trimmed($0); raw[last] = raw[last] $0 "\n" }
    next
  }
  {
    name = tolower(substr($0, 1, index($0, ":") - 1))
    if (name == "") next
    if (!(name in raw)) order[++count] = name
    field[name] = trimmed(substr($0, index($0, ":") + 1))
    raw[name] = $0 "\n"
    last = name
  }
  END { stanza_end() }
' - "${files[@]}"
