# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's package repositories: what users install once to use them, and every file they
# hold, named here alone, for the release's build to list and cmake/scripts/repositories.cmake
# to make.

include(${CMAKE_CURRENT_LIST_DIR}/artifacts.cmake)

# apt's repository: its pool, a folder for each source package, and its suite.
set(fn_repository_pool apt/pool/main/f)
set(fn_repository_dists apt/dists/stable)

# fn_repository_setup(SOURCES REPO URL): the text of fn.sources (apt) and fn.repo (dnf, zypper)
# for the repositories published at URL. fn.repo says what fn's repository needs wherever it is
# used: a repository that fails its check is an error, not skipped (as Debian's dnf.conf, and
# zypper, would skip it), and its metadata is looked at again after 6 hours (dnf's default is 48).
function(fn_repository_setup sources repo url)
    set(${sources} "Types: deb
URIs: ${url}/apt
Suites: stable
Components: main
Signed-By: /usr/share/keyrings/fn-archive-keyring.pgp
" PARENT_SCOPE)
    set(${repo} "[fn]
name=fn
baseurl=${url}/rpm
enabled=1
gpgcheck=1
repo_gpgcheck=1
gpgkey=${url}/fn-archive-keyring.asc
skip_if_unavailable=False
metadata_expire=6h
" PARENT_SCOPE)
endfunction()

# fn_repository_keyring_deb(VAR VERSION): the keyring package's file, of fn's VERSION.
function(fn_repository_keyring_deb var version)
    fn_version_for(deb_version deb "${version}")
    set(${var} fn-archive-keyring_${deb_version}_all.deb PARENT_SCOPE)
endfunction()

# fn_repository_files(FILES SIGNATURES VERSION SIGNED): every file of the repositories, and of
# those the signatures that SIGNED (a boolean) asks for, for the packages of VERSION (as the
# changelog writes it) that the target table names.
function(fn_repository_files files_var signatures_var version signed)
    set(files fn.sources fn.repo)
    set(signatures "")
    set(debarchs "")
    set(pool ${fn_repository_pool})
    set(dists ${fn_repository_dists})
    foreach(target IN LISTS fn_targets)
        fn_artifacts(packed "${version}" ${target})
        foreach(entry IN LISTS packed)
            string(REGEX REPLACE "=.*" "" format "${entry}")
            string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
            if(format STREQUAL "deb")
                list(APPEND files ${pool}/fn/${file})
                list(APPEND debarchs ${fn_target_${target}_deb})
            elseif(format STREQUAL "rpm")
                list(APPEND files rpm/${file})
            elseif(format STREQUAL "pacman")
                set(dir arch/${fn_target_${target}_pacman})
                list(APPEND files ${dir}/${file} ${dir}/fn.db ${dir}/fn.files)
                list(APPEND signatures ${dir}/${file}.sig ${dir}/fn.db.sig ${dir}/fn.files.sig)
            endif()
        endforeach()
    endforeach()
    list(SORT debarchs)
    foreach(arch IN LISTS debarchs)
        foreach(suffix IN ITEMS "" .gz .xz)
            list(APPEND files ${dists}/main/binary-${arch}/Packages${suffix})
        endforeach()
    endforeach()
    list(APPEND files ${dists}/Release)
    list(APPEND signatures ${dists}/InRelease ${dists}/Release.gpg)
    foreach(name IN ITEMS repomd.xml primary.xml.gz filelists.xml.gz other.xml.gz)
        list(APPEND files rpm/repodata/${name})
    endforeach()
    list(APPEND signatures rpm/repodata/repomd.xml.asc)
    if(signed)
        fn_repository_keyring_deb(keyring "${version}")
        list(APPEND files fn-archive-keyring.pgp fn-archive-keyring.asc
                          ${pool}/fn-archive-keyring/${keyring})
    else()
        set(signatures "")
    endif()
    set(${files_var} "${files}" PARENT_SCOPE)
    set(${signatures_var} "${signatures}" PARENT_SCOPE)
endfunction()
