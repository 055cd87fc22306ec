# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's tests fail when the release is wrong: in a copy of the signed release, each
# fault below is made in turn, the manifest and SHA256SUMS kept consistent with it (as a fault
# in the code that makes the release would leave them; SHA256SUMS.asc, which this test cannot
# make again, then no longer matches, and a finding of that alone does not count), and the
# tests that must catch it are run on the copy; each must fail, naming the file. A fault: a signature removed, an .rpm left
# unsigned, a byte of an index or a package flipped.
# Each client's catcher runs in a GnuPG home of its own (with-gnupg.sh).
#   cmake -DDIST=build/dist -DMANIFEST=release.json -DPACKS=... -DPYTHON=/usr/bin/python3
#         -DCLIENT_ARGS=release-tests/clients.args -DWORK=... -P faults.cmake

cmake_policy(VERSION 3.25)
set(tests ${CMAKE_CURRENT_LIST_DIR})
include(${tests}/../cmake/json.cmake)
include(${tests}/../cmake/targets.cmake)
include(${tests}/../cmake/paths.cmake)

fn_manifest_signing_keys(keys "${MANIFEST}")
if(NOT keys)
    message("skipped: the release is unsigned, as its manifest says: no signature to remove")
    return()
endif()
fn_host_target(host)
if(NOT host)
    message("skipped: the target table has no row for this machine, whose packages the "
            "clients install")
    return()
endif()

# FAULT  FILE (a glob in the release; {deb}, {rpm}, {pacman}: this machine's name there)
#        CATCHERS: signatures (signatures.cmake), or CLIENT/CASE, a row of repository-cases.txt
#        (rpm/signatures: rpm -K of every .rpm)
set(faults [==[
remove  SHA256SUMS.asc                                  signatures
remove  fn-*.tar.gz.asc                                 signatures
remove  apt/dists/stable/InRelease                      signatures apt_trixie/install
remove  apt/dists/stable/Release.gpg                    signatures
remove  rpm/repodata/repomd.xml.asc                     signatures dnf/install zypper/install
remove  arch/{pacman}/fn.db.sig                         signatures pacman/install
remove  arch/{pacman}/fn.files.sig                      signatures
remove  arch/{pacman}/fn-*.pkg.tar.zst.sig              signatures
unsign  rpm/fn-*.{rpm}.rpm                              rpm/signatures
flip    SHA256SUMS                                      signatures
flip    apt/dists/stable/Release                        signatures
flip    apt/dists/stable/main/binary-{deb}/Packages*    apt_trixie/install
flip    apt/pool/main/f/fn/fn_*_{deb}.deb               apt_trixie/install
flip    rpm/repodata/repomd.xml                         signatures dnf/install
flip    rpm/repodata/*primary.xml.gz                    dnf/install
flip    rpm/fn-*.{rpm}.rpm                              dnf/install
flip    arch/{pacman}/fn.db                             signatures pacman/install
flip    arch/{pacman}/fn-*.pkg.tar.zst                  signatures pacman/install
]==])

# quote(VAR TEXT): VAR is TEXT as a regular expression that matches it alone.
function(quote var text)
    string(REGEX REPLACE "([][.*+?^$()|\\])" "\\\\\\1" quoted "${text}")
    set(${var} "${quoted}" PARENT_SCOPE)
endfunction()

file(READ "${MANIFEST}" manifest)
string(REGEX MATCHALL "[^\n]+" rows "${faults}")
set(caught "")
set(missed "")
set(unchecked "") # what this machine cannot try
set(n 0)
foreach(row IN LISTS rows)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(POP_FRONT row fault pattern)
    set(lacking "")
    foreach(format deb rpm pacman)
        if(pattern MATCHES "{${format}}" AND fn_target_${host}_${format} STREQUAL "-")
            set(lacking ${format})
        endif()
        string(REPLACE "{${format}}" "${fn_target_${host}_${format}}" pattern "${pattern}")
    endforeach()
    if(lacking)
        list(APPEND unchecked "${fault} ${pattern}: no ${lacking} package for this machine")
        continue()
    endif()
    math(EXPR n "${n} + 1")
    set(copy "${WORK}/${n}")
    file(REMOVE_RECURSE "${copy}")
    file(MAKE_DIRECTORY "${copy}")
    execute_process(COMMAND cp -a "${DIST}" "${copy}/dist" COMMAND_ERROR_IS_FATAL ANY)
    set(dist "${copy}/dist")
    fn_glob_escape(glob "${dist}")
    file(GLOB files RELATIVE "${dist}" "${glob}/${pattern}")
    if(NOT files)
        message(FATAL_ERROR "The release has no ${pattern} to make a fault in")
    endif()

    # The fault, and the manifest and SHA256SUMS as they would say it.
    set(changed "${manifest}")
    file(READ "${dist}/SHA256SUMS" sums)
    foreach(file IN LISTS files)
        quote(quoted "${file}")
        if(fault STREQUAL "remove")
            file(REMOVE "${dist}/${file}")
            fn_manifest_artifacts(all "${changed}")
            foreach(i IN LISTS all)
                string(JSON name GET "${changed}" artifacts ${i} file)
                if(name STREQUAL file)
                    string(JSON changed REMOVE "${changed}" artifacts ${i})
                    break()
                endif()
            endforeach()
            string(REGEX REPLACE "(^|\n)[0-9a-f]+  ${quoted}\n" "\\1" sums "${sums}")
            continue()
        elseif(fault STREQUAL "unsign")
            get_filename_component(name "${file}" NAME)
            file(COPY_FILE "${PACKS}/${host}/unsigned/${name}" "${dist}/${file}")
        elseif(fault STREQUAL "flip")
            file(SIZE "${dist}/${file}" size)
            math(EXPR at "${size} / 2")
            file(READ "${dist}/${file}" byte OFFSET ${at} LIMIT 1 HEX)
            set(other 41)
            if(byte STREQUAL "41")
                set(other 42)
            endif()
            math(EXPR code "0x${other}") # string(ASCII) takes it in decimal
            string(ASCII ${code} char)
            file(WRITE "${copy}/byte" "${char}")
            execute_process(COMMAND dd "if=${copy}/byte" "of=${dist}/${file}" bs=1 seek=${at}
                                    conv=notrunc status=none COMMAND_ERROR_IS_FATAL ANY)
        endif()
        file(SHA256 "${dist}/${file}" sum)
        string(REGEX REPLACE "(^|\n)[0-9a-f]+  ${quoted}\n" "\\1${sum}  ${file}\n" sums
               "${sums}")
    endforeach()
    if(NOT files STREQUAL "SHA256SUMS")
        file(WRITE "${dist}/SHA256SUMS" "${sums}")
    endif()
    file(WRITE "${copy}/release.json" "${changed}\n")

    # Each catcher, on the copy: it must fail, and name the file.
    list(JOIN files ", " names)
    foreach(catcher IN LISTS row)
        set(log "${copy}/${catcher}.log")
        string(REPLACE "/" "_" name "${catcher}")
        if(catcher STREQUAL "signatures")
            set(command ${CMAKE_COMMAND} -DDIST=${dist} -DMANIFEST=${copy}/release.json
                        -DWORK=${copy}/${name} -P ${tests}/signatures.cmake)
        else()
            string(REPLACE "/" ";" catcher_row "${catcher}")
            list(GET catcher_row 0 client)
            list(GET catcher_row 1 case)
            execute_process(COMMAND ${PYTHON} -B -m fnrelease.repository_cases --script=${client}
                            WORKING_DIRECTORY ${tests}/.. OUTPUT_VARIABLE script
                            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            set(command sh ${tests}/with-gnupg.sh ${PYTHON} -B ${tests}/${script}
                        @${CLIENT_ARGS} --client=${client} --case=${case} --dist=${dist}
                        --manifest=${copy}/release.json --work=${copy}/${name})
        endif()
        execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE out
                        RESULT_VARIABLE failed)
        file(WRITE "${log}" "${out}")
        # It must name the file (or, for a package, what it is: fn-1.0.0-1-x86_64), one of them
        # at least (a client fetches one form of an index); shown is the line that says what is
        # wrong, where one does.
        set(line "")
        foreach(file IN LISTS files)
            get_filename_component(base "${file}" NAME)
            string(REGEX REPLACE "([.]pkg[.]tar[.]zst|[.]rpm|[.]deb)$" "" stem "${base}")
            quote(base "${base}")
            quote(stem "${stem}")
            string(REGEX MATCHALL "[^\n]*(${base}|${stem})[^\n]*" lines "${out}")
            if(catcher STREQUAL "signatures")
                # its own findings, not the signature of SHA256SUMS that the copy's sums break
                list(FILTER lines INCLUDE REGEX "is missing|is not signed|not made with|refuses")
            endif()
            if(lines)
                list(GET lines 0 line)
                list(FILTER lines INCLUDE REGEX "[Ee]rror|E: |[Ff]ail|mismatch|invalid|corrupt")
                if(lines)
                    list(GET lines 0 line)
                endif()
                break()
            endif()
        endforeach()
        if(out MATCHES "(^|\n)skipped: ([^\n]*)")
            list(APPEND unchecked "${fault} ${names}: ${catcher} skipped: ${CMAKE_MATCH_2}")
        elseif(NOT failed OR NOT line)
            list(APPEND missed "${fault} ${names}: ${catcher} (exit ${failed}, see ${log})")
        else()
            string(STRIP "${line}" line)
            list(APPEND caught "${fault} ${names}: ${catcher} fails: ${line}")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${dist}")
endforeach()
list(JOIN caught "\n  " caught)
message(STATUS "Each fault, and what failed on it:\n  ${caught}")
if(missed)
    list(JOIN missed "\n  " missed)
    message(FATAL_ERROR "The release's tests pass a release with these faults:\n  ${missed}")
endif()
if(unchecked)
    list(JOIN unchecked "; " unchecked)
    message("skipped: not tried here: ${unchecked}")
endif()
