#!/usr/bin/env python3
"""Runs a command with standard error on a pseudo-terminal (standard output
to a file) and prints what the terminal got, byte for byte.

usage: progress_pty.py STDOUT_FILE COMMAND...
"""
import os
import pty
import subprocess
import sys

master, slave = pty.openpty()
with open(sys.argv[1], "wb") as stdout:
    child = subprocess.Popen(sys.argv[2:], stdin=subprocess.DEVNULL, stdout=stdout, stderr=slave)
os.close(slave)
got = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # the child closed its end
        break
    if not chunk:
        break
    got += chunk
sys.stdout.buffer.write(got)
sys.exit(child.wait())
