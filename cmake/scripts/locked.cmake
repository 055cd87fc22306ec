# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's build, under the lock of its build folder: its configure (cmake/dist.cmake) and
# this step, which builds TARGET (the project, then every step of the release, one build of the
# folder at a time whatever the generator), take it at once or stop, so that a second release
# begun in the same folder stops, saying so, and the first goes on. The lock is the process's:
# it goes with it, however it ends.
#   cmake -DBUILD=... [-DCONFIG=...] [-DTARGET=all;dist_release] -P locked.cmake

# fn_release_lock(DIR): this process holds DIR's lock, or stops.
function(fn_release_lock dir)
    file(LOCK "${dir}" DIRECTORY GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "A release is being made in ${dir}: this one stops, and that one "
                            "goes on; wait for it to end, or make this one in another checkout")
    endif()
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    return() # included for the function
endif()
if(NOT TARGET)
    set(TARGET all dist_release)
endif()
fn_release_lock("${BUILD}")
# A configure the build runs again, under this lock, is this release's.
set(ENV{FN_RELEASE_LOCKED} "${BUILD}")
set(config "")
if(CONFIG)
    set(config --config ${CONFIG})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD}" --target ${TARGET} ${config}
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "The release's build failed: ${failed}")
endif()
