#!/bin/sh
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Runs a test's command and passes on its exit status, but for one that passed having said, on
# a line of its own, "skipped: <why>": that one exits 77, which ctest shows as skipped. A test
# that fails is shown failed, whatever it printed, and a command's own 77 is a failure too.
#   skippable.sh COMMAND...
set -u
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$status" -eq 0 ] && printf '%s\n' "$out" | grep -q '^skipped: '; then
    exit 77
fi
if [ "$status" -eq 77 ]; then
    exit 1
fi
exit "$status"
