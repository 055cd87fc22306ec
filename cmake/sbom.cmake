# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Writes the release's CycloneDX SBOM: fn itself, and each artifact with its SHA-256 and the
# components that the link of its program took (the build's components.txt), each with its
# Debian package URL, its license, and the notice the artifact carries for it, if any.
#   cmake -DOUT=... -DVERSION=... -DGIT=git -DLICENSE=... -DFILES=a;b -DBUILDS=x;y
#         -P sbom.cmake   (in the checkout whose last commit the release is of)
# BUILDS names the build each artifact's program came from, "-" for one without a program.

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
    string(JSON bom SET "${bom}" components ${index} "{\"type\": \"file\",
        \"bom-ref\": \"${ref}\", \"name\": \"${name}\", \"version\": \"${VERSION}\",
        \"hashes\": [{\"alg\": \"SHA-256\", \"content\": \"${sum}\"}], \"components\": []}")
    set(depends "\"fn\"")
    if(NOT build STREQUAL "-")
        file(STRINGS "${build}/components.txt" records REGEX "\\|")
        # A package may hold two components of the table (glibc's start files and the rest).
        set(packages "")
        foreach(record IN LISTS records)
            string(REPLACE "|" ";" record "${record}")
            list(GET record 1 package)
            list(APPEND packages ${package})
            list(GET record 0 component_${package}) # the first of it, and what it needs
            list(GET record 2 version_${package})
            list(GET record 3 arch_${package})
            list(GET record 4 license_${package})
            list(GET record 5 notice)
            if(notice STREQUAL "yes")
                list(GET record 0 name_)
                set(notice_${package} "third-party/${name_}/copyright")
            endif()
        endforeach()
        list(REMOVE_DUPLICATES packages)
        set(inner 0)
        foreach(package IN LISTS packages)
            set(version ${version_${package}})
            # A package URL's version escapes what is not a plain character.
            string(REPLACE "%" "%25" purl_version "${version}")
            string(REPLACE "+" "%2B" purl_version "${purl_version}")
            string(REPLACE ":" "%3A" purl_version "${purl_version}")
            set(purl "pkg:deb/debian/${package}@${purl_version}?arch=${arch_${package}}")
            set(properties "")
            if(notice_${package})
                set(properties ", \"properties\": [{\"name\": \"fn:notice\",
                    \"value\": \"${notice_${package}}\"}]")
            endif()
            string(JSON bom SET "${bom}" components ${index} components ${inner}
                "{\"type\": \"library\", \"bom-ref\": \"${ref}:${package}\",
                  \"name\": \"${package}\", \"version\": \"${version}\", \"purl\": \"${purl}\",
                  \"licenses\": [{\"expression\": \"${license_${package}}\"}]${properties}}")
            string(APPEND depends ", \"${ref}:${package}\"")
            math(EXPR inner "${inner} + 1")
            unset(notice_${package})
        endforeach()
    endif()
    string(JSON bom SET "${bom}" dependencies ${index}
        "{\"ref\": \"${ref}\", \"dependsOn\": [${depends}]}")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}" "${bom}\n")
