# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The cases of the release's repositories, one row each, as their clients meet them: included
# by repository-tests.cmake (in the project's configure), which adds a test release_CLIENT_CASE for
# every row and client, and by each client's script (cmake -P), which takes its row with
# fn_repository_case(). A row is a test that runs; a script that cannot make its repository or
# keys fails, naming them.
#
# client: apt_SUITE (apt in a Debian root of SUITE: apt-repo.cmake), piuparts_SUITE (piuparts'
#   install, upgrade and purge test there, also apt-repo.cmake), dnf, zypper (this machine's),
#   dnf_SUITE, zypper_SUITE (a Debian root of SUITE's, with its rpm: rpm-repo.cmake), pacman
#   (pacman-repo.cmake); clients apart by commas, where each says the same.
# repository: what the client is given:
#   release                 a copy of the release's
#   old-then-release        fn 0.9.0 signed by the test's old key, then the release in its place
#   other                   the release's packages and indexes signed by another key
#   expired                 signed by a key that has expired
#   old-alone               signed by the test's own old key alone, which the client holds
#                           beside the release's, and which it removes as docs/release.md says
#                           once a rotation has ended: installed, then refused
#   signed-index-CHANGE     the index that the signature covers (apt's InRelease, repomd.xml,
#                           pacman's fn.db) changed after signing
#   index-CHANGE            an index that the signed one names by its checksum (apt's Packages,
#                           each form, primary.xml.gz) changed after signing
#   package-CHANGE          fn's package changed after signing
#   CHANGE: changed (its middle byte other, its size kept) or grown (by a byte)
# keys: what the client holds: release (the keyring as published), release+old (and the
#   test's old key), first or second (the release's first or second key alone), expired (the
#   expired key), old-keyring (apt: the keyring package 0.9.0 installed, holding the first key),
#   repomd-key (zypper: none, and fn.repo names none: it imports repodata/repomd.xml.key unasked,
#   with --gpg-auto-import-keys).
# outcome: installs (then upgrades, runs, and removes, leaving nothing of fn) or refuses
#   (installs nothing).
# says: what the client's output must hold (LC_ALL=C), a regular expression each, apart by two
#   spaces or more; @version@, @old_version@, @first@, @second@ (the release's first and last
#   keys, by fingerprint), @second_id@ and @second_short@ (the last's 16 and 8 last digits),
#   @second_spaced@ (the last's fingerprint in groups of 8, as zypper shows a key it is offered),
#   @old@ and @old_id@ (the test's old key, and its 16) and @other@ (another key's: its 16, or
#   for pacman, which names it so, its fingerprint) stand
#   for what the test finds.

set(fn_repository_cases [==[
# client                case             repository            keys         outcome   says
apt_bullseye            install          release               release      installs  Setting up fn \(@version@\)
apt_bullseye            upgrade          old-then-release      release+old  installs  Unpacking fn \(@version@\) over \(@old_version@\)
apt_bullseye            other_key        other                 release      refuses   NO_PUBKEY [0-9A-F]+  InRelease' is not signed
apt_bullseye            release_changed  signed-index-changed  release      refuses   BADSIG [0-9A-F]+  InRelease' is not signed
apt_bullseye            release_grown    signed-index-grown    release      refuses   Splitting up [^ ]*InRelease into data and signature failed  InRelease' is not signed
apt_bullseye            index_changed    index-changed         release      refuses   binary-[a-z0-9]+/Packages[.a-z]* +Hash Sum mismatch
apt_bullseye            index_grown      index-grown           release      refuses   binary-[a-z0-9]+/Packages[.a-z]* +Hash Sum mismatch
apt_bullseye            deb_changed      package-changed       release      refuses   fn_[^ ]+[.]deb +Hash Sum mismatch
apt_bullseye            deb_grown        package-grown         release      refuses   fn_[^ ]+[.]deb +Hash Sum mismatch
apt_bullseye            expired          expired               expired      refuses   EXPKEYSIG [0-9A-F]+  InRelease' is not signed
apt_bullseye            rotation_first   release               first        installs  Setting up fn \(@version@\)
apt_bullseye            rotation_second  release               second       installs  Setting up fn \(@version@\)
apt_bullseye            rotation_ended   old-alone             release+old  refuses   NO_PUBKEY @old_id@  InRelease' is not signed
apt_bullseye            keyring_upgrade  release               old-keyring  installs  Setting up fn-archive-keyring \(@version@\)
apt_trixie              install          release               release      installs  Setting up fn \(@version@\)
apt_trixie              upgrade          old-then-release      release+old  installs  Unpacking fn \(@version@\) over \(@old_version@\)
apt_trixie              other_key        other                 release      refuses   Missing key [0-9A-F]+, which is needed to verify signature  InRelease' is not signed
apt_trixie              release_changed  signed-index-changed  release      refuses   Message has been manipulated  InRelease' is not signed
apt_trixie              release_grown    signed-index-grown    release      refuses   Splitting up [^ ]*InRelease into data and signature failed  InRelease' is not signed
apt_trixie              index_changed    index-changed         release      refuses   binary-[a-z0-9]+/Packages[.a-z]* +Hash Sum mismatch
apt_trixie              index_grown      index-grown           release      refuses   binary-[a-z0-9]+/Packages[.a-z]* +Hash Sum mismatch
apt_trixie              deb_changed      package-changed       release      refuses   fn_[^ ]+[.]deb +Hash Sum mismatch
apt_trixie              deb_grown        package-grown         release      refuses   fn_[^ ]+[.]deb +Hash Sum mismatch
apt_trixie              expired          expired               expired      refuses   The primary key is not live +because: Expired on  InRelease' is not signed
apt_trixie              rotation_first   release               first        installs  Setting up fn \(@version@\)
apt_trixie              rotation_second  release               second       installs  Setting up fn \(@version@\)
apt_trixie              rotation_ended   old-alone             release+old  refuses   Missing key @old@, which is needed to verify signature  InRelease' is not signed
apt_trixie              keyring_upgrade  release               old-keyring  installs  Setting up fn-archive-keyring \(@version@\)
piuparts_bullseye       upgrade          old-then-release      release+old  installs  PASS: Installation, upgrade and purging tests  Unpacking fn \(@version@\) over \(@old_version@\)
dnf,dnf_bullseye        install          release               release      installs  Complete!
dnf,dnf_bullseye        upgrade          old-then-release      release+old  installs  Upgraded:
dnf,dnf_bullseye        other_key        other                 release      refuses   repomd.xml GPG signature verification error: Bad GPG signature
dnf,dnf_bullseye        repomd_changed   signed-index-changed  release      refuses   repomd.xml GPG signature verification error: Bad GPG signature
dnf,dnf_bullseye        repomd_grown     signed-index-grown    release      refuses   repomd.xml GPG signature verification error: Bad GPG signature
dnf,dnf_bullseye        primary_changed  index-changed         release      refuses   Downloading successful, but checksum doesn't match
dnf,dnf_bullseye        primary_grown    index-grown           release      refuses   Downloading successful, but checksum doesn't match
dnf,dnf_bullseye        package_changed  package-changed       release      refuses   Package "fn-@version@-1.[a-z0-9_]+" from local repository "fn" has incorrect checksum
dnf,dnf_bullseye        package_grown    package-grown         release      refuses   Package "fn-@version@-1.[a-z0-9_]+" from local repository "fn" has incorrect checksum
dnf,dnf_bullseye        expired_key      expired               expired      refuses   repomd.xml GPG signature verification error: Bad GPG signature
dnf,dnf_bullseye        rotation_first   release               first        installs  Importing GPG key 0x@second_short@
dnf,dnf_bullseye        rotation_second  release               second       installs  Complete!
dnf,dnf_bullseye        rotation_ended   old-alone             release+old  refuses   repomd.xml GPG signature verification error: Bad GPG signature
zypper,zypper_bullseye  install          release               release      installs  Installing: fn-@version@-1
zypper,zypper_bullseye  upgrade          old-then-release      release+old  installs  Installing: fn-@version@-1
zypper,zypper_bullseye  other_key        other                 release      refuses   File 'repomd.xml' from repository 'fn' is signed with an unknown key '@other@'
zypper,zypper_bullseye  repomd_changed   signed-index-changed  release      refuses   Signature verification failed for file 'repomd.xml' from repository 'fn'
zypper,zypper_bullseye  repomd_grown     signed-index-grown    release      refuses   Signature verification failed for file 'repomd.xml' from repository 'fn'
zypper,zypper_bullseye  primary_changed  index-changed         release      refuses   Digest verification failed for file '[^']*primary.xml[^']*'
zypper,zypper_bullseye  primary_grown    index-grown           release      refuses   Digest verification failed for file '[^']*primary.xml[^']*'
zypper,zypper_bullseye  package_changed  package-changed       release      refuses   Digest verification failed for file 'fn-@version@-1[^']*.rpm'
zypper,zypper_bullseye  package_grown    package-grown         release      refuses   Digest verification failed for file 'fn-@version@-1[^']*.rpm'
zypper,zypper_bullseye  expired_key      expired               expired      installs  Warning: The gpg key signing file 'repomd.xml' has expired
zypper,zypper_bullseye  rotation_first   release               first        refuses   New repository or package signing key received:  Key Fingerprint: +@second_spaced@  Signature verification failed for repomd.xml
zypper,zypper_bullseye  rotation_second  release               second       installs  Installing: fn-@version@-1
zypper,zypper_bullseye  rotation_ended   old-alone             release+old  refuses   File 'repomd.xml' from repository 'fn' is signed with an unknown key '@old_id@'
zypper,zypper_bullseye  repomd_key       release               repomd-key   installs  Automatically importing the following key:  Key Fingerprint: +@second_spaced@  Installing: fn-@version@-1
pacman                  install          release               release      installs  installing fn
pacman                  upgrade          old-then-release      release+old  installs  upgrading fn
pacman                  other_key        other                 release      refuses   error: fn: key "@other@" is unknown
pacman                  db_changed       signed-index-changed  release      refuses   error: fn: signature from "[^"]*" is invalid
pacman                  db_grown         signed-index-grown    release      refuses   error: fn: signature from "[^"]*" is invalid
pacman                  package_changed  package-changed       release      refuses   invalid or corrupted package \(checksum\)
pacman                  package_grown    package-grown         release      refuses   expected download size exceeded
pacman                  expired_key      expired               expired      refuses   error: fn: signature from "[^"]*" is unknown trust
pacman                  rotation_first   release               first        refuses   error: fn: key "@second@" is unknown
pacman                  rotation_second  release               second       refuses   error: fn: key "@first@" is unknown
pacman                  rotation_ended   old-alone             release+old  refuses   error: fn: key "@old@" is unknown
]==])

# fn_repository_rows(VAR): VAR lists every row's clients and case, as CLIENT/CASE each.
function(fn_repository_rows var)
    string(REGEX MATCHALL "(^|\n)[^#\n][^\n]*" lines "${fn_repository_cases}")
    set(rows "")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        string(REGEX MATCH "^([^ ]+) +([^ ]+)" _ "${line}")
        set(case ${CMAKE_MATCH_2})
        string(REPLACE "," ";" clients "${CMAKE_MATCH_1}")
        foreach(client IN LISTS clients)
            list(APPEND rows "${client}/${case}")
        endforeach()
    endforeach()
    set(${var} "${rows}" PARENT_SCOPE)
endfunction()

# fn_repository_case(CLIENT CASE): sets repository, keys, outcome and says (a list) from the
# row of CLIENT and CASE; stops when there is none, or it is malformed.
macro(fn_repository_case client case)
    string(REGEX MATCHALL "(^|\n)([^ \n]*,)?${client}(,[^ \n]*)? +${case} +[^\n]*" _row
           "${fn_repository_cases}")
    list(LENGTH _row _rows)
    if(NOT _rows EQUAL 1)
        message(FATAL_ERROR "test/repository-cases.cmake has ${_rows} rows for ${client} "
                            "${case}, not one")
    endif()
    string(STRIP "${_row}" _row)
    string(REGEX REPLACE "  +" ";" _row "${_row}")
    list(LENGTH _row _columns)
    if(_columns LESS 6)
        message(FATAL_ERROR "The row of ${client} ${case} lacks a column: ${_row}")
    endif()
    list(GET _row 2 repository)
    list(GET _row 3 keys)
    list(GET _row 4 outcome)
    list(SUBLIST _row 5 -1 says)
    if(NOT outcome MATCHES "^(installs|refuses)$")
        message(FATAL_ERROR "The row of ${client} ${case} says ${outcome}: installs or refuses")
    endif()
endmacro()

# fn_repository_script(VAR CLIENT): VAR is the script of CLIENT's cases.
function(fn_repository_script var client)
    if(client MATCHES "^(apt|piuparts)_")
        set(${var} apt-repo.cmake PARENT_SCOPE)
    elseif(client MATCHES "^(dnf|zypper|rpm)(_.+)?$")
        set(${var} rpm-repo.cmake PARENT_SCOPE)
    elseif(client STREQUAL "pacman")
        set(${var} pacman-repo.cmake PARENT_SCOPE)
    else()
        message(FATAL_ERROR "No script for the client ${client}")
    endif()
endfunction()
