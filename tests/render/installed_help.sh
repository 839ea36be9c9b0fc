#!/usr/bin/env bash
# `cmake --install` puts virelo(1) and the bash completion in place, and both
# hold every command and option the program's help gives.
# usage: installed_help.sh VIRELO BUILD_DIR OUT_DIR
set -u
virelo=$1 build=$2 out=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$out" && mkdir -p "$out"
cmake --install "$build" --prefix "$out/prefix" >"$out/install.log" 2>&1 || { cat "$out/install.log"; exit 1; }
man=$out/prefix/share/man/man1/virelo.1
completion=$out/prefix/share/bash-completion/completions/virelo
[ -s "$man" ] || fail "no $man installed"
[ -s "$completion" ] || fail "no $completion installed"
[ "$failures" -eq 0 ] || exit 1

# The page reads without a complaint from the formatter.
MANWIDTH=100 man --warnings -l "$man" >"$out/man.txt" 2>"$out/man.err" || fail "man -l failed: $(cat "$out/man.err")"
[ -s "$out/man.err" ] && fail "man warns: $(head -5 "$out/man.err")"

commands=$("$virelo" --help | awk '/^Subcommands:/ {on=1; next} on && /^  [a-z]/ {print $1} on && /^$/ {on=0}')
[ "$(echo "$commands" | wc -w)" -ge 8 ] || fail "commands read from --help: $commands"
# Every command's options, as its help lists them.
options_of() { "$virelo" help "$1" | grep -oE '^  (-[a-z],)?--[a-z-]+' | sed 's/^  //; s/.*,//'; }

source "$completion"
complete_words() {  # the words typed, the last one to complete
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _virelo
  echo "${COMPREPLY[*]}"
}
[ "$(complete_words virelo rend)" = render ] || fail "'virelo rend' completes to '$(complete_words virelo rend)'"
[ "$(complete_words virelo help pri)" = "print printers" ] || fail "'virelo help pri': $(complete_words virelo help pri)"
[ "$(complete_words virelo render x.rep --format j)" = json ] || fail "--format j: $(complete_words virelo render x.rep --format j)"
[ "$(complete_words virelo print x.rep --cop)" = --copies ] || fail "print --cop: $(complete_words virelo print x.rep --cop)"
touch "$out/listado.rep"
[ "$(complete_words virelo render "$out/listado.r")" = "$out/listado.rep" ] || fail "a definition file is not completed"
[ -z "$(complete_words virelo render x.rep --dpi 1)" ] || fail "--dpi completes to a file"
for command in $commands; do
  grep -q "^   virelo $command " "$out/man.txt" || fail "virelo(1) has no section for $command"
  sed -n "/^   virelo $command /,/^   virelo /p" "$out/man.txt" >"$out/section.txt"
  for option in $(options_of "$command"); do
    [ "$option" = --help ] && continue
    grep -qE -- "^ +(-[a-z], ?)?$option( |\[|$)" "$out/section.txt" || fail "virelo(1) lacks $command $option"
    [ "$command" = help ] && continue
    case " $(complete_words virelo "$command" "${option:0:3}") " in
      *" $option "*) ;;
      *) fail "'virelo $command ${option:0:3}' does not offer $option" ;;
    esac
  done
done
# A command's own exit codes under it: check's 1 is its own.
sed -n '/^   virelo check /,/^   virelo /p' "$out/man.txt" | grep -A1 -E '^ +1 ' | grep -q 'warnings only' ||
  fail "virelo(1) gives check's codes as the general table's"

[ "$failures" -eq 0 ] && echo "installed help: all checks passed"
exit $((failures > 0))
