# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run under cmake -P by a test of the release: an older version of fn for the repositories'
# upgrade tests, the packages (every format but the archives) of this machine's target's build
# packed again by cpack, from the same build, with only the version changed, into WORK.
#   cmake -DTARGET=x86_64-linux-musl -DCPACK_CONFIG=build/cross-TARGET/CPackConfig.cmake
#         -DOLD=0.9.0 -DWORK=... -P old-release.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/artifacts.cmake) # and the formats
foreach(var TARGET CPACK_CONFIG OLD WORK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "old-release.cmake needs -D${var}=")
    endif()
endforeach()
if(NOT EXISTS "${CPACK_CONFIG}")
    message(FATAL_ERROR "No ${CPACK_CONFIG}: the release builds it")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Every name and field that holds the version, in each format's spelling of it: the values of
# CPack's settings, but those that are paths, which may hold anything.
file(READ "${CPACK_CONFIG}" config)
foreach(format IN LISTS fn_formats ITEMS source)
    fn_version_for(spelled ${format})
    fn_version_for(old ${format} ${OLD})
    string(REGEX REPLACE "([.+~])" "\\\\\\1" spelled "${spelled}")
    string(REGEX REPLACE "(\nset\\(CPACK_[A-Z0-9_]+ \"[^\"/\n]*)${spelled}([^\"/\n]*\"\\))"
                         "\\1${old}\\2" config "${config}")
endforeach()
string(REPLACE "." ";" parts "${OLD}")
foreach(part MAJOR MINOR PATCH)
    list(POP_FRONT parts number)
    string(REGEX REPLACE "(set\\(CPACK_PACKAGE_VERSION_${part}) \"[^\"]*\"" "\\1 \"${number}\""
                         config "${config}")
endforeach()
file(WRITE "${WORK}/CPackConfig.cmake" "${config}")

# The packages, of every format that has its license among its files: not the archives.
fn_packed_files(packed ${OLD} ${TARGET})
set(generators "")
set(made "")
foreach(pair IN LISTS packed)
    string(REGEX REPLACE "=.*" "" format "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
    fn_format(licenses ${format} license)
    fn_format(packer ${format} packer)
    if(NOT licenses STREQUAL "-")
        list(APPEND made ${file})
        list(APPEND generators ${packer})
    endif()
endforeach()
list(REMOVE_DUPLICATES generators)
find_program(CPACK cpack HINTS "${CMAKE_COMMAND}/..")
execute_process(COMMAND ${CPACK} --config "${WORK}/CPackConfig.cmake" -G "${generators}"
                        -B "${WORK}"
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
foreach(file IN LISTS made)
    if(failed OR NOT EXISTS "${WORK}/${file}")
        message(FATAL_ERROR "cpack did not make ${file}:\n${log}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}/_CPack_Packages")
message(STATUS "fn ${OLD} packed in ${WORK}: ${made}")
