#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the program's folder tabs through the real AT-SPI bus, in a private
# session bus with its own Xvfb. Exits 77 (skipped) where a part of the
# accessibility stack is missing; never waits longer than a minute.
#   atspi_test.sh PROGRAM
set -u
program=$1
here=$(dirname "$0")

# Debian's python3-pyatspi lives beside the system's interpreter.
python=
for candidate in /usr/bin/python3 python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import pyatspi' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
for tool in dbus-run-session Xvfb timeout; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate
done
[ -n "$launcher" ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }

exec timeout -k 5 60 dbus-run-session -- "$python" "$here/atspi_readfolders.py" "$program"
