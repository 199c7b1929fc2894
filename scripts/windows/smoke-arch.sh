#!/usr/bin/env bash
# Decides which build the wine smoke test runs, by starting a 32-bit program: the
# `wine` on PATH runs wine's 32-bit loader. Some kernels start no 32-bit program at
# all ("Exec format error"); there the 32-bit modules cannot run under wine, and the
# smoke test runs a 64-bit build of the same modules under wine64 instead.
#   smoke-arch.sh
# Prints one line saying which smoke test runs and why, then, on a line of its own,
# "smoke-arch=i686" or "smoke-arch=x86_64". Exits 0 either way.
set -uo pipefail

if ! command -v wine >/dev/null; then
  echo "cross-windows: no wine on PATH: the 32-bit modules cannot run here; the smoke test runs the 64-bit build of the same modules under wine64"
  echo "smoke-arch=x86_64"
  exit 0
fi
# A 32-bit program that needs no wine prefix: the loader printing its version.
# Debian's wine hands over to wine64, with a hint, when its 32-bit side is missing.
probe=$(WINEDEBUG="" wine --version 2>&1)
status=$?
if [ "$status" -eq 0 ] && grep -q "wine32 is missing" <<<"$probe"; then
  echo "cross-windows: wine's 32-bit side is not installed here: the smoke test runs the 64-bit build of the same modules under wine64"
  echo "smoke-arch=x86_64"
elif [ "$status" -eq 0 ]; then
  echo "cross-windows: 32-bit programs start here (wine --version: ${probe##*$'\n'}): the smoke test runs the 32-bit modules under wine"
  echo "smoke-arch=i686"
else
  reason=${probe##*$'\n'}
  echo "cross-windows: 32-bit programs do not start here (wine --version exits $status: ${reason:-no output}): the smoke test runs the 64-bit build of the same modules under wine64"
  echo "smoke-arch=x86_64"
fi
