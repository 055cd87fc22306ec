#!/bin/sh
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Runs a test's command and passes on its exit status, but for one that passed having said, on
# a line of its own, "skipped: <why>": that one exits 77, which ctest shows as skipped. A test
# that fails is shown failed, whatever it printed, and a command's own 77 is a failure too. What
# it writes is shown as it comes, so that a test stopped by ctest's timeout still shows it.
#   skippable.sh COMMAND...
set -u
log=$(mktemp "${TMPDIR:-/tmp}/fn-test-XXXXXXXX") || exit 1
trap 'rm -f "$log" "$log.status"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
{
    "$@"
    echo $? >"$log.status"
} 2>&1 | tee "$log"
status=$(cat "$log.status" 2>/dev/null || echo 1)
if [ "$status" -eq 0 ] && grep -q '^skipped: ' "$log"; then
    exit 77
fi
if [ "$status" -eq 77 ]; then
    exit 1
fi
exit "$status"
