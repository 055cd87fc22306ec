# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Makes in PACKS the release's package repositories, from the packages the manifest names and
# nothing else, all but their signatures, which the last step makes: apt/ (Debian's layout, suite
# stable, component main), rpm/ (createrepo_c's), arch/<machine>/ (repo-add's, repository "fn"),
# with what users install once: fn.sources and fn.repo, naming URL, and where KEYS (fingerprints
# in GNUPGHOME) are given, the keyring, as fn-archive-keyring.pgp (binary, for apt's Signed-By)
# and .asc, and the keyring package that installs it with fn.sources. Everything is dated
# SOURCE_DATE_EPOCH, so that the same packages give the same repositories.
#   cmake -DMANIFEST=release.json -DPACKS=... -DURL=... [-DGPG=... -DKEYS=...]
#         -DCONTACT=... -DLICENSE=... -P repositories.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../json.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../paths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../repositories.cmake)
string(REPLACE "," ";" KEYS "${KEYS}")

file(READ "${MANIFEST}" manifest)
set(version ${FN_VERSION}) # as the changelog writes it
set(epoch $ENV{SOURCE_DATE_EPOCH})
if(NOT epoch)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH dates the repositories, and is not set")
endif()
# run(COMMAND...): runs it in PACKS, stopping with its output when it fails.
function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${PACKS}" RESULT_VARIABLE failed
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(failed)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed:\n${out}")
    endif()
endfunction()
# place(FILE TO): FILE of PACKS copied to TO, dated as the release.
function(place file to)
    get_filename_component(dir "${PACKS}/${to}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${PACKS}/${file}" "${PACKS}/${to}")
    run(touch -h -d @${epoch} "${to}")
endfunction()
foreach(dir apt rpm arch keyring)
    file(REMOVE_RECURSE "${PACKS}/${dir}")
endforeach()

# What users install once. The key, exported minimal: without others' signatures on it.
fn_repository_setup(sources repo "${URL}")
file(WRITE "${PACKS}/fn.sources" "${sources}")
file(WRITE "${PACKS}/fn.repo" "${repo}")
if(KEYS)
    run(${GPG} --batch --export-options export-minimal --output fn-archive-keyring.pgp.tmp
        --export ${KEYS})
    file(RENAME "${PACKS}/fn-archive-keyring.pgp.tmp" "${PACKS}/fn-archive-keyring.pgp")
    run(${GPG} --batch --export-options export-minimal --armor
        --output fn-archive-keyring.asc.tmp --export ${KEYS})
    file(RENAME "${PACKS}/fn-archive-keyring.asc.tmp" "${PACKS}/fn-archive-keyring.asc")
    # The keyring package: the key where fn.sources looks for it, and fn.sources itself, so that
    # a new key, or a new address, reaches users as an upgrade.
    set(staged "${PACKS}/keyring")
    set(doc usr/share/doc/fn-archive-keyring)
    set(overrides usr/share/lintian/overrides)
    file(MAKE_DIRECTORY "${staged}/DEBIAN" "${staged}/usr/share/keyrings"
                        "${staged}/etc/apt/sources.list.d" "${staged}/${doc}"
                        "${staged}/${overrides}")
    file(COPY_FILE "${PACKS}/fn-archive-keyring.pgp"
         "${staged}/usr/share/keyrings/fn-archive-keyring.pgp")
    file(COPY_FILE "${PACKS}/fn.sources" "${staged}/etc/apt/sources.list.d/fn.sources")
    file(COPY_FILE "${LICENSE}" "${staged}/${doc}/copyright")
    fn_version_for(deb_version deb)
    file(WRITE "${staged}/${doc}/changelog" "fn-archive-keyring (${deb_version}) unstable; \
urgency=medium\n\n  * The keys that sign the repositories of fn ${deb_version}.\n\n \
-- ${CONTACT}  ${fn_changelog_0_deb_date}\n")
    run(gzip -9n "${staged}/${doc}/changelog")
    # Debian's own packages leave apt's sources to the admin; this one is there to keep them.
    file(WRITE "${staged}/${overrides}/fn-archive-keyring" "# The source that names fn's \
repository, kept up to date with its keys.\nfn-archive-keyring: package-installs-apt-sources \
[etc/apt/sources.list.d/fn.sources]\n")
    file(WRITE "${staged}/DEBIAN/control" "Package: fn-archive-keyring
Version: ${deb_version}
Architecture: all
Maintainer: ${CONTACT}
Section: misc
Priority: optional
Multi-Arch: foreign
Description: OpenPGP keys of fn's package repository
 The keys that sign fn's apt repository, and the source that names it for apt,
 so that apt keeps fn up to date and a new key arrives as an upgrade.
")
    file(WRITE "${staged}/DEBIAN/conffiles" "/etc/apt/sources.list.d/fn.sources\n")
    run(chmod -R u=rwX,go=rX "${staged}") # dpkg-deb dates it, at SOURCE_DATE_EPOCH
    fn_repository_keyring_deb(keyring_deb "${version}")
    run(dpkg-deb --root-owner-group -Zxz --build "${staged}" "${keyring_deb}")
endif()

# apt: the pool, then each architecture's index, then the Release that lists them.
fn_manifest_artifacts(debs "${manifest}" deb)
set(architectures "")
set(pool ${fn_repository_pool})
foreach(i IN LISTS debs)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    string(JSON target GET "${manifest}" artifacts ${i} target)
    place("${file}" "${pool}/fn/${file}")
    list(APPEND architectures ${fn_target_${target}_deb})
endforeach()
if(KEYS)
    place("${keyring_deb}" "${pool}/fn-archive-keyring/${keyring_deb}")
endif()
list(SORT architectures)
set(dists ${fn_repository_dists})
foreach(arch IN LISTS architectures)
    set(index ${dists}/main/binary-${arch}/Packages)
    file(MAKE_DIRECTORY "${PACKS}/${dists}/main/binary-${arch}")
    execute_process(COMMAND dpkg-scanpackages --arch ${arch} pool
                    WORKING_DIRECTORY "${PACKS}/apt" OUTPUT_FILE "${PACKS}/${index}"
                    ERROR_VARIABLE out RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-scanpackages failed for ${arch}:\n${out}")
    endif()
    run(sh -c "gzip -9nc \"$1\" >\"$1.gz\" && xz -9c \"$1\" >\"$1.xz\"" - "${index}")
endforeach()
execute_process(COMMAND date -u -d @${epoch} "+%a, %d %b %Y %H:%M:%S UTC"
                OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
list(JOIN architectures " " architectures)
set(release "")
foreach(field "Origin=fn" "Label=fn" "Suite=stable" "Codename=stable"
              "Architectures=${architectures}" "Components=main" "Date=${date}"
              "Description=fn, from its developers")
    string(REGEX REPLACE "=.*" "" name "${field}")
    string(REGEX REPLACE "^[^=]*=" "" value "${field}")
    list(APPEND release -o "APT::FTPArchive::Release::${name}=${value}")
endforeach()
execute_process(COMMAND apt-ftparchive ${release} release ${dists}
                WORKING_DIRECTORY "${PACKS}" OUTPUT_FILE "${PACKS}/${dists}/Release.tmp"
                ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "apt-ftparchive failed:\n${out}")
endif()
file(RENAME "${PACKS}/${dists}/Release.tmp" "${PACKS}/${dists}/Release")

# rpm: the packages, dated as the release, as createrepo_c records their time.
fn_manifest_artifacts(rpms "${manifest}" rpm)
foreach(i IN LISTS rpms)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    place("${file}" "rpm/${file}")
endforeach()
run(createrepo_c --quiet --no-database --simple-md-filenames --general-compress-type=gz
    --revision ${epoch} --set-timestamp-to-revision --workers 1 rpm)

# pacman: a repository for each machine. repo-add dates its database now: it is packed again,
# sorted and dated as the release; the links it makes to it become the files.
fn_manifest_artifacts(pkgs "${manifest}" pacman)
foreach(i IN LISTS pkgs)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    string(JSON target GET "${manifest}" artifacts ${i} target)
    set(dir arch/${fn_target_${target}_pacman})
    place("${file}" "${dir}/${file}")
    run(repo-add --quiet "${dir}/fn.db.tar.gz" "${dir}/${file}")
    foreach(db IN ITEMS db files)
        set(unpacked "${PACKS}/${dir}/${db}.d")
        file(MAKE_DIRECTORY "${unpacked}")
        run(tar -xzf "${dir}/fn.${db}.tar.gz" -C "${unpacked}")
        fn_glob_escape(glob "${unpacked}")
        file(GLOB entries RELATIVE "${unpacked}" "${glob}/*")
        run(tar --sort=name --mtime=@${epoch} --owner=0 --group=0 --numeric-owner
            --mode=u=rwX,go=rX -C "${unpacked}" -cf "${dir}/fn.${db}.tar" ${entries})
        run(gzip -9nf "${dir}/fn.${db}.tar")
        file(REMOVE_RECURSE "${unpacked}" "${PACKS}/${dir}/fn.${db}")
        file(RENAME "${PACKS}/${dir}/fn.${db}.tar.gz" "${PACKS}/${dir}/fn.${db}")
        file(REMOVE "${PACKS}/${dir}/fn.${db}.tar.gz.old")
    endforeach()
endforeach()
