#!/usr/bin/env bash
# virelo inspect's text and JSON output for each definition of a folder,
# against the .txt and .json beside it: usage VIRELO FIXTURES_DIR
set -u
virelo=$1 fixtures=$2
cd "$fixtures" || exit 1
failures=0 checked=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for rep in *.rep; do
  name=${rep%.rep}
  for form in txt json; do
    args=(inspect "$rep")
    [ "$form" = json ] && args+=(--json)
    "$virelo" "${args[@]}" >"$out/$name.$form" 2>"$out/$name.err"
    code=$?
    checked=$((checked + 1))
    [ "$code" -eq 0 ] || fail "$rep ($form): exit $code: $(head -c 300 "$out/$name.err")"
    cmp -s "$name.$form" "$out/$name.$form" ||
      fail "$rep ($form) differs from $name.$form:"$'\n'"$(diff "$name.$form" "$out/$name.$form" | head -20)"
  done
done
[ "$checked" -gt 0 ] || fail "no definition in $fixtures"
[ "$failures" -eq 0 ] && echo "inspect: $checked outputs as recorded"
exit $((failures > 0))
