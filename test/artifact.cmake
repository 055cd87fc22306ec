# Unpacks a release artifact as a user would, and runs the process suite on the program in it,
# through the emulator and with the skips of the build it came from.
#   cmake -DARTIFACT=... -DBUILD=... -DRUNNER=... -DWORK=... -P artifact.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
function(unpack archive)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${archive}" WORKING_DIRECTORY "${WORK}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot unpack ${archive}")
    endif()
endfunction()
unpack("${ARTIFACT}")
if(ARTIFACT MATCHES "\\.deb$") # an ar archive of the control and the data
    file(GLOB data "${WORK}/data.tar.*")
    unpack("${data}")
endif()

file(GLOB_RECURSE program "${WORK}/*/bin/fn" "${WORK}/*/fn.exe")
list(LENGTH program found)
if(NOT found EQUAL 1)
    message(FATAL_ERROR "${ARTIFACT} holds ${found} programs: [${program}]")
endif()

include("${BUILD}/fn_suite.cmake")
if(suite_missing)
    message("skipped: needs ${suite_missing}")
    return()
endif()
if(suite_emulator MATCHES "wine")
    # Wine makes its prefix on first use, and tells on standard error.
    execute_process(COMMAND ${suite_emulator} wineboot --init)
endif()
execute_process(COMMAND "${RUNNER}" ${suite_skips} ${suite_emulator} "${program}"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the program in ${ARTIFACT} failed the process suite")
endif()
