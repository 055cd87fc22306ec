# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""Runs a command while gpg, run as another user with another GnuPG home, signs through the
caller's own gpg-agent: the socket where that user's gpg looks for its agent is forwarded to
the caller's. That home holds the public keys alone; the secret keys, and a passphrase preset in
the agent, stay the caller's: the forwarding passes on only what gpg asks of an agent to list
the keys and sign, and answers any other request (GET_PASSPHRASE, EXPORT_KEY, PASSWD, ...) with
"Forbidden", as gpg-agent's own restricted socket would; that one is not forwarded instead, as
it keeps passphrases of its own, and a preset one does not sign there. For the release made
again as another user (test/release_twice.py), which signs as the first release did, with
the maintainer's keys.

    python3 -m fnrelease.agent --home HOME [--uid UID] -- COMMAND...

The socket is the user's alone (mode 0600) while the command runs, and removed after it."""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import threading


def agent_socket(env, as_user):
    said = subprocess.run(as_user + ["gpgconf", "--list-dirs", "agent-socket"], env=env,
                          stdout=subprocess.PIPE, text=True, check=True)
    return said.stdout.strip()


# What gpg sends its agent to list secret keys and to sign with them, and the lines that answer
# the agent's inquiries: Assuan's requests, a line each, answered one at a time.
ALLOWED = {b"RESET", b"OPTION", b"GETINFO", b"HAVEKEY", b"KEYINFO", b"SIGKEY", b"SETKEYDESC",
           b"SETHASH", b"PKSIGN", b"NOP", b"BYE", b"D", b"END", b"CAN", b"#"}
FORBIDDEN = b"ERR 67109115 Forbidden <GPG Agent>\n"  # what gpg-agent says to a restricted client


def pipe(source, sink, filtered=False):
    """What source sends, on to sink; filtered (the client's requests), a line at a time, each
    passed on if allowed, else refused to source."""
    pending = b""
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if not filtered:
                sink.sendall(data)
                continue
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if line.split(b" ", 1)[0] in ALLOWED:
                    sink.sendall(line + b"\n")
                else:
                    source.sendall(FORBIDDEN)
    except OSError:
        pass
    finally:
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def forward(listening, target):
    while True:
        try:
            client, _ = listening.accept()
        except OSError:
            return  # closed: the command has ended
        agent = socket.socket(socket.AF_UNIX)
        try:
            agent.connect(target)
        except OSError:
            client.close()
            continue
        threading.Thread(target=pipe, args=(client, agent, True), daemon=True).start()
        threading.Thread(target=pipe, args=(agent, client), daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--home", required=True, help="the other user's GNUPGHOME")
    parser.add_argument("--uid", type=int, default=os.getuid(), help="the other user")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    own = agent_socket(dict(os.environ), [])
    subprocess.run(["gpg-connect-agent", "/bye"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)  # started, if it was not
    as_user = []
    if args.uid != os.getuid():
        as_user = ["setpriv", f"--reuid={args.uid}", f"--regid={args.uid}", "--clear-groups"]
    theirs = agent_socket(dict(os.environ, GNUPGHOME=args.home), as_user)
    # Its folder, where gpgconf names one that is not there yet (/run/user/UID/gnupg/d.*), the
    # user's own, as gpg wants it.
    missing = []
    folder = os.path.dirname(theirs)
    while not os.path.isdir(folder):
        missing.append(folder)
        folder = os.path.dirname(folder)
    for folder in reversed(missing):
        os.mkdir(folder, 0o700)
        os.chown(folder, args.uid, -1)
    if os.path.exists(theirs):
        os.remove(theirs)
    listening = socket.socket(socket.AF_UNIX)
    old = os.umask(0o177)
    try:
        listening.bind(theirs)
    finally:
        os.umask(old)
    os.chown(theirs, args.uid, -1, follow_symlinks=False)  # the socket, never what replaced it
    listening.listen(16)
    threading.Thread(target=forward, args=(listening, own), daemon=True).start()
    try:
        status = subprocess.run(args.command).returncode
    finally:
        listening.close()
        os.remove(theirs)
        # The folders made for it: the socket's own, with whatever that user's gpg left there,
        # then those above it that nothing else has come to use meanwhile.
        if missing:
            shutil.rmtree(missing[0], ignore_errors=True)
        for folder in missing[1:]:
            try:
                os.rmdir(folder)
            except OSError:
                break
    sys.exit(status)


if __name__ == "__main__":
    main()
