#!/usr/bin/env bash
# Runs the printer host against a throwaway cupsd with three file-backed
# printers, the default not the first by name. Exit 77 (skipped) where no
# cupsd can run.
# usage: printers.sh PRINTER_HOST MODE
set -u
host=$1 mode=$2
source "$(dirname "$0")/../support/cupsd.sh"

if ! why=$(cupsd_usable); then
  echo "SKIP: $why"
  exit 77
fi
trap cupsd_stop EXIT
trap 'exit 1' INT TERM
cupsd_start || exit 1
# The names printer_host.c expects, in the order the server lists them.
cupsd_add_test_printers || exit 1

"$host" "$mode"
