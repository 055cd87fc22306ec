# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Writes the release's CycloneDX SBOM: fn itself, and each artifact with its SHA-256 and the
# components that the link of its program took (the build's components.txt), each with its
# Debian package URL, its license, and the notice the artifact carries for it, if any.
#   cmake -DOUT=... -DVERSION=... -DGIT=git -DLICENSE=... -DFILES=a;b -DBUILDS=x;y
#         -P sbom.cmake   (in the checkout whose last commit the release is of)
# BUILDS names the build each artifact's program came from ("a+b" for several, "-" for none).

cmake_policy(VERSION 3.25)

execute_process(COMMAND ${GIT} rev-parse HEAD OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(TIMESTAMP time "%Y-%m-%dT%H:%M:%SZ" UTC) # SOURCE_DATE_EPOCH's time, for a release
string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 # the URL namespace
       NAME "fn-${VERSION}-${commit}" TYPE SHA1)

set(bom "{}")
string(JSON bom SET "${bom}" bomFormat "\"CycloneDX\"")
string(JSON bom SET "${bom}" specVersion "\"1.5\"")
string(JSON bom SET "${bom}" serialNumber "\"urn:uuid:${serial}\"")
string(JSON bom SET "${bom}" version 1)
string(JSON bom SET "${bom}" metadata "{}")
string(JSON bom SET "${bom}" metadata timestamp "\"${time}\"")
string(JSON bom SET "${bom}" metadata tools "{\"components\": [{\"type\": \"application\",
    \"name\": \"cmake\", \"version\": \"${CMAKE_VERSION}\"}]}")
string(JSON bom SET "${bom}" metadata component "{\"type\": \"application\",
    \"bom-ref\": \"fn\", \"name\": \"fn\", \"version\": \"${VERSION}\",
    \"licenses\": [{\"expression\": \"${LICENSE}\"}],
    \"pedigree\": {\"commits\": [{\"uid\": \"${commit}\"}]}}")
string(JSON bom SET "${bom}" components "[]")
string(JSON bom SET "${bom}" dependencies "[]")

set(index 0)
foreach(path build IN ZIP_LISTS FILES BUILDS)
    get_filename_component(name "${path}" NAME)
    file(SHA256 "${path}" sum)
    set(ref "artifact:${name}")
    set(type file)
    set(purl "")
    if(name MATCHES "-oci\\.tar$")
        # A container image is known by the digest of its index, as a registry gives it.
        file(ARCHIVE_EXTRACT INPUT "${path}" DESTINATION "${OUT}.oci" PATTERNS index.json)
        file(READ "${OUT}.oci/index.json" layout)
        file(REMOVE_RECURSE "${OUT}.oci")
        string(JSON digest GET "${layout}" manifests 0 digest)
        string(REPLACE ":" "%3A" digest "${digest}")
        set(type container)
        set(purl ", \"purl\": \"pkg:oci/fn@${digest}?tag=${VERSION}\"")
    endif()
    string(JSON bom SET "${bom}" components ${index} "{\"type\": \"${type}\",
        \"bom-ref\": \"${ref}\", \"name\": \"${name}\", \"version\": \"${VERSION}\"${purl},
        \"hashes\": [{\"alg\": \"SHA-256\", \"content\": \"${sum}\"}], \"components\": []}")
    set(depends "\"fn\"")
    # What the programs of the artifact took (an image holds one for each of its platforms),
    # each package once for each machine. A package may hold two components of the table
    # (glibc's start files and the rest): it needs a notice if either does.
    set(packages "")
    string(REPLACE "+" ";" builds "${build}")
    list(REMOVE_ITEM builds -)
    foreach(dir IN LISTS builds)
        file(STRINGS "${dir}/components.txt" records REGEX "\\|")
        foreach(record IN LISTS records)
            string(REPLACE "|" ";" record "${record}")
            list(GET record 1 package)
            list(GET record 3 arch)
            set(key ${package}:${arch})
            list(APPEND packages ${key})
            list(GET record 2 version_${key})
            list(GET record 4 license_${key})
            list(GET record 5 notice)
            if(notice STREQUAL "yes")
                list(GET record 0 component)
                set(notice_${key} "third-party/${component}/copyright")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES packages)
    set(inner 0)
    foreach(key IN LISTS packages)
        string(REPLACE ":" ";" parts ${key})
        list(GET parts 0 package)
        list(GET parts 1 arch)
        set(version ${version_${key}})
        # A package URL's version escapes what is not a plain character.
        string(REPLACE "%" "%25" purl_version "${version}")
        string(REPLACE "+" "%2B" purl_version "${purl_version}")
        string(REPLACE ":" "%3A" purl_version "${purl_version}")
        set(purl "pkg:deb/debian/${package}@${purl_version}?arch=${arch}")
        set(properties "")
        if(notice_${key})
            set(properties ", \"properties\": [{\"name\": \"fn:notice\",
                \"value\": \"${notice_${key}}\"}]")
        endif()
        string(JSON bom SET "${bom}" components ${index} components ${inner}
            "{\"type\": \"library\", \"bom-ref\": \"${ref}:${key}\",
              \"name\": \"${package}\", \"version\": \"${version}\", \"purl\": \"${purl}\",
              \"licenses\": [{\"expression\": \"${license_${key}}\"}]${properties}}")
        string(APPEND depends ", \"${ref}:${key}\"")
        math(EXPR inner "${inner} + 1")
        unset(notice_${key})
    endforeach()
    string(JSON bom SET "${bom}" dependencies ${index}
        "{\"ref\": \"${ref}\", \"dependsOn\": [${depends}]}")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}" "${bom}\n")
