#!/usr/bin/env bash
# The library itself needs neither the toolkit (GTK, GDK) nor the print
# system: they come through modules loaded on first use. (gdk-pixbuf is a
# picture decoder, not the toolkit.)
# usage: needed.sh LIBVIRELO.so
set -u
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "FAIL no NEEDED entries read from $1"; exit 1; }
echo "$needed" | tr '\n' ' '; echo
bad=$(grep -E '^lib(gtk|gdk|cups)[-.]' <<<"$needed")
[ -z "$bad" ] || { echo "FAIL $1 needs: $bad"; exit 1; }
