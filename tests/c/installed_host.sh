#!/usr/bin/env bash
# Installs the build into a staging prefix, moves it, builds the C host
# against it with nothing but `pkg-config virelo` and runs it: the installed
# header and .pc file are all a host needs, wherever the tree lies.
# usage: installed_host.sh BUILD STAGE LIBDIR CC HOST.c SUPPORT_DIR TICKET.rep CARTA.rep [CFLAGS...]
set -eu
build=$1 stage=$2 libdir=$3 cc=$4 source=$5 support=$6 ticket=$7 carta=$8
shift 8

rm -rf "$stage"
cmake --install "$build" --prefix "$stage/installed" >"$build/installed_host.log" \
  || { cat "$build/installed_host.log"; echo "FAIL cmake --install"; exit 1; }
# The .pc file must not pin the prefix it was installed to: move the tree
# and build against it where it lands.
mv "$stage/installed" "$stage/moved"
stage=$stage/moved
pc=$stage/$libdir/pkgconfig/virelo.pc
if grep -n -e "$(dirname "$stage")" -e /usr/local "$pc"; then
  echo "FAIL $pc names an absolute prefix"; exit 1
fi

export PKG_CONFIG_PATH="$stage/$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs virelo) || { echo "FAIL pkg-config virelo"; exit 1; }
echo "pkg-config virelo: $flags"
case "$flags" in
  *"-I$stage/"*) ;;
  *) echo "FAIL the flags do not point into the moved tree"; exit 1 ;;
esac

# Strict C99 with warnings as errors: the header must be clean C for hosts.
# shellcheck disable=SC2086
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror "$@" -I"$support" "$source" $flags -o "$stage/c_host" \
  || { echo "FAIL compiling $source against the installed library"; exit 1; }

export LD_LIBRARY_PATH="$stage/$libdir"
resolved=$(ldd "$stage/c_host" | awk '$1 ~ /^libvirelo\.so/ { print $3 }')
case "$resolved" in
  "$stage/"*) ;;
  *) echo "FAIL the host loads libvirelo from '$resolved', not from the moved tree"; exit 1 ;;
esac
exec "$stage/c_host" "$ticket" "$carta"
