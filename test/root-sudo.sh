#!/bin/sh
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# sudo for reprotest run by root, first on its PATH (release_twice.py): Debian 12's sudo
# refuses the "-h localhost" that reprotest gives it, and root needs none of its checks. Runs
# the command as the user and group that -u and -g name, with setpriv, the environment kept
# (-E); as root where neither is named, or as the caller where it is not root. disorderfs, and
# fusermount, which unmounts it, run as root: only root may open /dev/fuse where it is mode
# 0600, and --multi-user=yes has disorderfs reach each file as the user that asks for it.
#   sudo [-h HOST] [-E] [-u USER] [-g GROUP] COMMAND...
set -eu
user='' group=''
while [ $# -gt 0 ]; do
    case $1 in
    -h) shift 2 ;;
    -u) user=$2 && shift 2 ;;
    -g) group=$2 && shift 2 ;;
    -E) shift ;;
    -*) echo "root-sudo.sh: $1 is not an option reprotest gives" >&2 && exit 1 ;;
    *) break ;;
    esac
done
case " $* " in
*/disorderfs\ *) exec "$@" --multi-user=yes ;;
*/fusermount\ *) exec "$@" ;;
esac
# reprotest's mkdir, which calls this, stays first on the build's PATH: a caller that is not
# root (as the kernel says: fakeroot's root is none) is the user it names already.
uid=$(awk '$1 == "Uid:" { print $2 }' /proc/$$/status)
if [ -n "$user$group" ] && [ "$uid" = 0 ]; then
    exec setpriv --reuid="${user:-root}" --regid="${group:-root}" --clear-groups "$@"
fi
exec "$@"
