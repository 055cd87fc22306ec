# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The .rpm and the repository of dnf and zypper: RPM's module (formats.txt), loaded by
# targets.cmake in whichever process reads the formats. fn_rpm_package runs at configure
# (packaging.cmake), fn_rpm_unusable_path under cpack (cpack/components.cmake), fn_rpm_lint and
# fn_rpm_sign under cpack (cpack/record.cmake), the
# repository's functions at the release's configure (repository-layout.cmake;
# fnrelease/rpm_repository.py makes it); the version's spelling and the changelog's entries
# wherever they are asked for.

# fn_rpm_version(VAR VERSION): rpm (since 4.10) sorts "~" before anything, even the end.
function(fn_rpm_version var version)
    set(${var} "${version}" PARENT_SCOPE)
endfunction()

# fn_rpm_version_characters(VAR): what an RPM version may hold (no "-"), as a regular expression.
function(fn_rpm_version_characters var)
    set(${var} "^[0-9][A-Za-z0-9.+~]*$" PARENT_SCOPE)
endfunction()

# fn_rpm_version_order(VAR A B): VAR is -1, 0 or 1 as rpm's own rpm.vercmp orders A and B, or
# "needs ..." where rpm is missing (the tests ask it).
function(fn_rpm_version_order var a b)
    find_program(FN_RPM rpm)
    set(order "needs rpm (Debian: rpm)")
    if(FN_RPM)
        execute_process(COMMAND ${FN_RPM} --eval "%{lua: print(rpm.vercmp('${a}', '${b}'))}"
                        OUTPUT_VARIABLE order OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    set(${var} "${order}" PARENT_SCOPE)
endfunction()

# fn_rpm_changelog_entry(VAR ENTRY PACKAGE VERSION ITEMS MAINTAINER RELEASE): an entry of
# %changelog, dated as the changelog's entry ENTRY: "* date maintainer - version-release", then
# its lines; "%" would start a macro.
function(fn_rpm_changelog_entry var entry package version items maintainer release)
    set(date "${fn_changelog_${entry}_date}")
    string(SUBSTRING "${date}" 0 4 year)
    string(SUBSTRING "${date}" 8 2 day)
    string(REPLACE "%" "%%" items "${items}")
    set(${var} "* ${fn_changelog_${entry}_weekday} ${fn_changelog_${entry}_month} ${day} ${year} ${maintainer} - ${version}-${release}\n${items}" PARENT_SCOPE)
endfunction()

# fn_rpm_package(FORMAT FILE MACHINE STATIC MISSING): CPack's settings for the .rpm FILE, for
# MACHINE (empty: this machine's): Fedora's names and tags, the license where %license puts it,
# the build's host and time taken from nothing but the sources, and rpmlint's filters for it.
# MISSING gains what keeps this machine from making it.
function(fn_rpm_package format file machine static missing)
    set(CPACK_RPM_COMPONENT_INSTALL ON PARENT_SCOPE)
    # rpmbuild's scripts take the package folder's path unquoted, and so cannot take one with a
    # space or any other character the shell reads; cpack reaches such a folder through a link
    # in the temporary folder (cpack/components.cmake).
    include(paths)
    fn_temp_dir(temp)
    if(PROJECT_BINARY_DIR MATCHES "${fn_unsafe_for_shell}" AND temp MATCHES "${fn_unsafe_for_shell}")
        message(STATUS "The build folder and ${temp} have characters that rpmbuild cannot take: "
                       "cpack makes no .rpm")
        set(${missing} "a build folder, or TMPDIR, whose path rpmbuild can take" PARENT_SCOPE)
    endif()
    set(CPACK_RPM_FILE_NAME ${file} PARENT_SCOPE)
    fn_version_for(version rpm)
    set(CPACK_RPM_PACKAGE_VERSION ${version} PARENT_SCOPE)
    set(foreign "")
    if(machine)
        # cpack gives rpmbuild --target; rpmbuild's strip and debuginfo are this machine's, and
        # cpack has stripped the program with the target's strip.
        set(CPACK_RPM_PACKAGE_ARCHITECTURE ${machine} PARENT_SCOPE)
        set(foreign
            "%define __spec_install_post %{nil}"
            "%define debug_package %{nil}")
    endif()
    if(static)
        # A static program needs nothing; rpm's ELF scanner would take the hash table of a static
        # PIE for a need of glibc's loader, rtld(GNU_HASH), which no root without glibc provides.
        set(CPACK_RPM_PACKAGE_AUTOREQ OFF PARENT_SCOPE)
    endif()
    # rpmlint's filters for this build's .rpm: packaging/fn.rpmlintrc's, and those of how it is
    # linked (rpmlint fails a filter that matches nothing).
    file(READ ${PROJECT_SOURCE_DIR}/packaging/fn.rpmlintrc rpmlintrc)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/packaging/fn.rpmlintrc)
    if(static)
        fn_format(licenses ${format} license)
        string(APPEND rpmlintrc "
# fn links musl statically, so that it runs on any Linux of its machine whatever its C library;
# musl's notice is in /usr/${licenses}/third-party/musl.
addFilter(\"statically-linked-binary /usr/bin/fn\")
")
    endif()
    if(static AND NOT FN_LINK STREQUAL "static-pie")
        string(APPEND rpmlintrc [[

# Here (32-bit Arm, say) Debian's compiler ignores -static-pie and links a plain static program,
# as targets.txt says: fn is one, at a fixed address.
addFilter("position-independent-executable-suggested /usr/bin/fn")
]])
    endif()
    file(WRITE ${PROJECT_BINARY_DIR}/fn.rpmlintrc "${rpmlintrc}")
    set(CPACK_FN_RPM_LINT ${PROJECT_BINARY_DIR}/fn.rpmlintrc PARENT_SCOPE)
    set(CPACK_RPM_PACKAGE_RELEASE ${fn_package_release} PARENT_SCOPE)
    set(CPACK_RPM_PACKAGE_LICENSE ${CPACK_FN_LICENSE} PARENT_SCOPE)
    set(CPACK_RPM_PACKAGE_GROUP "Applications/Text" PARENT_SCOPE)
    set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}" PARENT_SCOPE)
    set(CPACK_RPM_PACKAGE_SUMMARY "${fn_package_title}" PARENT_SCOPE)
    set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
        /usr/share/man /usr/share/man/man1 /usr/share/licenses PARENT_SCOPE)
    string(JOIN "\n" more
        "%define packager ${CPACK_PACKAGE_CONTACT}"
        "%define _buildhost reproducible"
        "%define use_source_date_epoch_as_buildtime 1"
        "%define clamp_mtime_to_source_date_epoch 1"
        "%define _build_id_links none"
        ${foreign})
    set(CPACK_RPM_SPEC_MORE_DEFINE "${more}" PARENT_SCOPE)
    # %changelog, from CHANGELOG.md
    set(changelog ${PROJECT_BINARY_DIR}/rpm/changelog)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/rpm)
    fn_changelog_file(${format} ${changelog} "${CPACK_PACKAGE_CONTACT}" ${fn_package_release})
    set(CPACK_RPM_CHANGELOG_FILE ${changelog} PARENT_SCOPE)
    install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT ${format}
            EXCLUDE_FROM_ALL)
    fn_package_documents(${format})
endfunction()

# fn_rpm_unusable_path(VAR): the characters of a package folder's path that rpmbuild cannot take
# (under cpack, cpack/components.cmake): any the shell reads.
function(fn_rpm_unusable_path var)
    include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../paths.cmake)
    set(${var} "${fn_unsafe_for_shell}" PARENT_SCOPE)
endfunction()

# fn_rpm_lint(VAR): the file of rpmlint's filters for this build's .rpm (under cpack).
function(fn_rpm_lint var)
    set(${var} "${CPACK_FN_RPM_LINT}" PARENT_SCOPE)
endfunction()

# fn_rpm_sign(PATH FOLDER RPMSIGN GPG KEYS TIME): a signed release's .rpm is signed inside, as
# dnf and zypper check it: what is packed is then the signed file. The unsigned one is kept in
# FOLDER/unsigned, for the test that shows that signing changed nothing else.
function(fn_rpm_sign path folder rpmsign gpg keys time)
    include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../signing.cmake)
    get_filename_component(file "${path}" NAME)
    file(MAKE_DIRECTORY "${folder}/unsigned")
    file(COPY_FILE "${path}" "${folder}/unsigned/${file}")
    fn_sign_rpm(${rpmsign} ${gpg} ${keys} ${time} "${path}")
endfunction()

# fn_rpm_repository_tools(VAR): what makes the repository, each PROGRAM:DEBIAN-PACKAGE.
function(fn_rpm_repository_tools var)
    set(${var} createrepo_c:createrepo-c PARENT_SCOPE)
endfunction()

# fn_rpm_repository_setup(NAME TEXT URL): fn.repo, for dnf and zypper, of the repository at
# URL. It says what fn's repository needs wherever it is used: a repository that fails its check
# is an error, not skipped (as Debian's dnf.conf, and zypper, would skip it), and its metadata is
# looked at again after 6 hours (dnf's default is 48).
function(fn_rpm_repository_setup name text url)
    set(${name} fn.repo PARENT_SCOPE)
    set(${text} "[fn]
name=fn
baseurl=${url}/rpm
enabled=1
gpgcheck=1
repo_gpgcheck=1
gpgkey=${url}/${fn_repository_keyring}.asc
skip_if_unavailable=False
metadata_expire=6h
" PARENT_SCOPE)
endfunction()

# fn_rpm_repository_package(FILES SIGNATURES MACHINE FILE): where the repository holds FILE.
function(fn_rpm_repository_package files signatures machine file)
    set(${files} rpm/${file} PARENT_SCOPE)
    set(${signatures} "" PARENT_SCOPE)
endfunction()

# fn_rpm_repository_index(FILES SIGNATURES MACHINES): createrepo_c's metadata, signed.
function(fn_rpm_repository_index files signatures machines)
    set(list "")
    foreach(name IN ITEMS repomd.xml primary.xml.gz filelists.xml.gz other.xml.gz)
        list(APPEND list rpm/repodata/${name})
    endforeach()
    set(${files} ${list} PARENT_SCOPE)
    set(${signatures} rpm/repodata/repomd.xml.asc PARENT_SCOPE)
endfunction()

# fn_rpm_repository_keys(FILES VERSION): the key beside the signed repomd.xml, as openSUSE's
# repositories publish it: zypper offers to import it from there. The last key alone, which
# signs the .rpm files, and whose signature of repomd.xml zypper checks: given the keyring, a
# zypper that holds the last key asks for the first too, and without -y refuses.
function(fn_rpm_repository_keys files version)
    set(${files} rpm/repodata/repomd.xml.key PARENT_SCOPE)
endfunction()
