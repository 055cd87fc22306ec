# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The reader of cmake/release-files.txt (cmake/release-files.cmake), in ctest (fn_release_files)
# on tables of cases and on the tree's own: each case's table is read in a `cmake -P` of its own
# (this file, with TABLE), which prints what the reader made of it, or the error that stopped it.
#   cmake -DWORK=... -P release-files.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release-files.cmake)

if(TABLE) # one case: what the reader gives, a line each
    string(REPLACE "," ";" files "${FILES}")
    string(REPLACE "," ";" signatures "${SIGNATURES}")
    fn_release_files(got 1.2.3 "${SIGNED}" FILES ${files} SIGNATURES ${signatures} TABLE ${TABLE})
    list(TRANSFORM got_writers REPLACE "^.*/([^/]*)[.](cmake|py)$" "\\1")
    list(JOIN got_writers " " writers)
    message("writers: ${writers}")
    string(JSON count LENGTH "${got_json}")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON file GET "${got_json}" ${i} file)
        string(JSON format GET "${got_json}" ${i} format)
        fn_json_get_list(by "${got_json}" ${i} described_by)
        list(JOIN by "," by)
        message("${format} ${file} [${by}]")
    endforeach()
    return()
endif()

# Each case: its name; its rows; signed; the names the repositories' writer gives, files then
# signatures (","); and what the reader must print, as a regular expression. A writer comes
# after those of what its files describe, as after those its "after" column names.
set(case_order [[
x  x.txt              w/x.cmake y   no  yes -
y  y-{version}.txt    w/y.cmake z   no  yes x
z  z-{version}.txt    w/z.cmake -   no  yes y,x
]])
set(expect_order "^writers: z y x\nx x[.]txt \\[\\]\ny y-1[.]2[.]3[.]txt \\[x\\]\nz z-1[.]2[.]3[.]txt \\[y,x\\]\n$")
set(case_signed [[
s  s.txt   w/s.cmake  -  yes yes -
]])
set(expect_signed "\ns s[.]txt \\[\\]\nsignature s[.]txt[.]asc \\[\\]\n$")
set(signed_signed ON)
set(case_sorted [[
setup      one.list    w/r.cmake -  no  yes d
keyring    key.*       w/r.cmake -  no  yes d
repository */*         w/r.cmake -  no  yes -
signature  *           w/a.cmake *  no  yes -
d          d.txt       w/d.cmake setup,keyring no yes -
]])
set(given_sorted "one.list,pool/key.deb,key.gpg,key.asc,pool/x|pool/x.sig")
set(expect_sorted "^writers: r d a\nsetup one[.]list \\[d\\]\nkeyring key[.]gpg \\[d\\]\nkeyring key[.]asc \\[d\\]\nrepository pool/key[.]deb \\[\\]\nrepository pool/x \\[\\]\nsignature pool/x[.]sig \\[\\]\nd d[.]txt \\[\\]\n$")
set(case_unsigned [[
s  s.txt   w/s.cmake  -  yes yes -
]])
set(expect_unsigned "^writers: s\ns s[.]txt \\[\\]\n$")
set(case_untaken [[
setup  one.list  w/r.cmake - no yes -
]])
set(given_untaken "one.list,two.list|")
set(expect_untaken "no row takes two[.]list, which")
set(case_unknown [[
a  a.txt  w/a.cmake  b  no yes -
]])
set(expect_unknown "w/a[.]cmake comes after b, of no row")
set(case_round [[
a  a.txt  w/a.cmake  b  no yes -
b  b.txt  w/b.cmake  a  no yes -
]])
set(expect_round "the writers w/a[.]cmake, w/b[.]cmake each wait on another")
set(case_described [[
d  d.txt  w/d.cmake  -  no yes -
a  a.txt  w/a.cmake  -  no yes d
]])
set(expect_described "^writers: a d\n")
set(case_described_round [[
a  a.txt  w/a.cmake  -  no yes b
b  b.txt  w/b.cmake  -  no yes a
]])
set(expect_described_round "the writers w/a[.]cmake, w/b[.]cmake each wait on another")
set(case_itself [[
d  d.txt  w/d.cmake  -  no yes d
]])
set(expect_itself "w/d[.]cmake makes both d and a file it describes")
set(case_no_describer [[
a  a.txt  w/a.cmake  -  no yes zz
]])
set(expect_no_describer "a file is described by zz, of no row")
set(case_short [[
a  a.txt  w/a.cmake  -  no -
]])
set(expect_short "a row has 6 columns, not 7")
set(case_sign [[
a  a.txt  w/a.cmake  -  maybe yes -
]])
set(expect_sign "signed is yes or no, not maybe")
set(case_keyless [[
a  a.txt  w/a.cmake  -  no maybe -
]])
set(expect_keyless "unsigned is yes or no, not maybe")
# What a signed release alone holds: unsigned, its rows' files are taken from the writer's names
# but listed nowhere, and a writer of nothing else does not run; signed, every one is there.
set(rows_keyed [[
setup      one.list    w/r.cmake -  no  no  d
keyring    key.*       w/r.cmake -  no  no  d
repository */*         w/r.cmake -  no  no  -
sums       sums        w/a.cmake *  yes yes -
signature  *           w/a.cmake *  no  no  -
d          d.txt       w/d.cmake setup,keyring no yes -
]])
set(case_left_out "${rows_keyed}")
set(given_left_out "one.list,pool/key.deb,pool/x|pool/x.sig")
set(expect_left_out "^writers: d a\nsums sums \\[\\]\nd d[.]txt \\[\\]\n$")
set(case_kept "${rows_keyed}")
set(signed_kept ON)
set(given_kept "one.list,pool/key.deb,key.gpg,pool/x|pool/x.sig")
set(expect_kept "^writers: r d a\nsetup one[.]list \\[d\\]\nkeyring key[.]gpg \\[d\\]\nrepository pool/key[.]deb \\[\\]\nrepository pool/x \\[\\]\nsums sums \\[\\]\nsignature sums[.]asc \\[\\]\nsignature pool/x[.]sig \\[\\]\nd d[.]txt \\[\\]\n$")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failures "")
set(count 0)
foreach(name order signed sorted unsigned untaken unknown round described described_round itself
             no_describer short sign keyless left_out kept)
    file(WRITE "${WORK}/${name}.txt"
         "# format file writer after signed unsigned described\n${case_${name}}")
    string(REPLACE "|" ";" given "${given_${name}}|")
    list(GET given 0 files)
    list(GET given 1 signatures)
    execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${WORK}/${name}.txt
                            -DSIGNED=${signed_${name}} -DFILES=${files}
                            -DSIGNATURES=${signatures} -P ${CMAKE_CURRENT_LIST_FILE}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "\n *" " " flat "${out}") # an error's lines, as one
    if(NOT out MATCHES "${expect_${name}}" AND NOT flat MATCHES "${expect_${name}}")
        list(APPEND failures "${name}: expected [${expect_${name}}], got:\n${out}")
    endif()
    math(EXPR count "${count} + 1")
endforeach()

# The tree's own table, signed, with names like the repositories' writer's: what the release's
# build runs, in its order, and a signature beside each file signed.
set(keyring ${fn_repository_keyring}.asc) # the keyring's row, by the name the modules give
execute_process(COMMAND ${CMAKE_COMMAND}
                        -DTABLE=${CMAKE_CURRENT_LIST_DIR}/../cmake/release-files.txt -DSIGNED=ON
                        -DFILES=fn.sources,fn.repo,apt/dists/stable/Release,${keyring}
                        -DSIGNATURES=apt/dists/stable/InRelease -P ${CMAKE_CURRENT_LIST_FILE}
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
foreach(expected "^writers: oci source repositories sbom buildinfo assemble\n"
                 "\nsource fn-1[.]2[.]3[.]tar[.]gz \\[sbom,buildinfo\\]\nsignature fn-1[.]2[.]3[.]tar[.]gz[.]asc \\[\\]\n"
                 "\nsums SHA256SUMS \\[\\]\nsignature SHA256SUMS[.]asc \\[\\]\n"
                 "\nkeyring ${fn_repository_keyring}[.]asc \\[sbom,buildinfo\\]\n"
                 "\nrepository apt/dists/stable/Release \\[\\]\n"
                 "\nsignature apt/dists/stable/InRelease \\[\\]\n")
    if(NOT out MATCHES "${expected}")
        list(APPEND failures "the tree's table: expected [${expected}], got:\n${out}")
    endif()
endforeach()

# Unsigned, with the names the writer gives an unsigned release: no repository, nor what sets
# one up, nor their writer.
execute_process(COMMAND ${CMAKE_COMMAND}
                        -DTABLE=${CMAKE_CURRENT_LIST_DIR}/../cmake/release-files.txt -DSIGNED=OFF
                        -DFILES=fn.sources,fn.repo,apt/dists/stable/Release
                        -P ${CMAKE_CURRENT_LIST_FILE}
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT out MATCHES "^writers: oci source sbom buildinfo assemble\n"
   OR out MATCHES "(^|\n)(setup|keyring|repository|signature) ")
    list(APPEND failures "the tree's table, unsigned: expected no repository, got:\n${out}")
endif()

if(failures)
    list(JOIN failures "\n" failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "The reader passes all ${count} tables of cases, and reads the tree's own")
