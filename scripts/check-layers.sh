#!/usr/bin/env bash
# Holds src/ to the layer table of docs/architecture.md: every folder under
# src/ is named in the document and has a row, and every #include of one of
# our headers goes to the file's own folder or to one the row allows.
# Prints each breach with its file and line; exits 1 on any.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
doc=$root/docs/architecture.md
src=$root/src
[ -f "$doc" ] || { echo "check-layers: $doc is missing" >&2; exit 1; }

# The table between the layers markers: | `folder/` | `a/`, `b/`, `c/file.h` |
rows=$(awk '/<!-- layers -->/{on=1; next} /<!-- \/layers -->/{on=0} on && /^\| *`/' "$doc" |
  awk -F'|' '{ gsub(/[` ]/, "", $2); gsub(/[`,]/, " ", $3); sub(/\/$/, "", $2); print $2 "\t" $3 }')
[ -n "$rows" ] || { echo "check-layers: no layer table between <!-- layers --> markers in $doc" >&2; exit 1; }
declare -A may
while IFS=$'\t' read -r folder allowed; do
  may[$folder]=" $(echo "$allowed" | tr -s ' ' | sed 's|/ | |g; s|/$||') "
done <<<"$rows"

# The row a path under src/ belongs to: its longest folder prefix with a row.
row_of() {
  local p=$1
  while [ -n "$p" ] && [ "$p" != . ]; do
    [ -n "${may[$p]+x}" ] && { echo "$p"; return; }
    p=$(dirname "$p")
  done
}

fail=0
while IFS= read -r dir; do
  rel=${dir#"$src"/}
  if ! grep -qF "$rel/" "$doc"; then
    echo "docs/architecture.md does not describe src/$rel/"
    fail=1
  fi
  if compgen -G "$dir/*.*" >/dev/null && [ -z "$(row_of "$rel")" ]; then
    echo "src/$rel/ has no row in the layer table of docs/architecture.md"
    fail=1
  fi
done < <(find "$src" -mindepth 1 -type d | sort)

checked=0
while IFS=: read -r file line target; do
  from=$(row_of "$(dirname "${file#"$src"/}")")
  [ -n "$from" ] || continue         # reported above: a folder without a row
  [ -f "$src/$target" ] || continue  # a system or library header
  to=$(row_of "$(dirname "$target")")
  checked=$((checked + 1))
  [ "$to" = "$from" ] && continue
  case "${may[$from]}" in
    *" $to "* | *" $target "*) ;;
    *) echo "${file#"$root"/}:$line: $from/ includes $target, and $from/ may not include $to/"; fail=1 ;;
  esac
done < <(grep -rnoE '^#include "[^"]+/[^"]+"' "$src" --include='*.h' --include='*.cpp' |
  sed -E 's/#include "([^"]+)"$/\1/')

[ "$fail" = 0 ] && echo "check-layers: $checked includes between folders of src/ follow docs/architecture.md"
exit "$fail"
