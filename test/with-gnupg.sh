#!/bin/sh
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Runs a command with FN_TEST_GNUPGHOME naming a new GnuPG home of its own (short: the agent's
# socket is in it), then stops the agents of that folder, whichever user they run as, and
# removes it with the secret keys in it, however the command ends (a signal to its process
# group included): a stopped test leaves neither key nor agent.
#   with-gnupg.sh COMMAND...
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/fn-gpg-XXXXXXXX") || exit 1
cleanup() {
    owner=$(stat -c %u "$home")
    GNUPGHOME=$home gpgconf --kill all 2>/dev/null
    GNUPGHOME=$home gpgconf --remove-socketdir 2>/dev/null # its /run/user/UID/gnupg/d.*
    if [ "$owner" != "$(id -u)" ]; then
        GNUPGHOME=$home setpriv --reuid="$owner" --regid="$owner" --clear-groups \
            sh -c 'gpgconf --kill all; gpgconf --remove-socketdir' 2>/dev/null
    fi
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
FN_TEST_GNUPGHOME=$home "$@"
