# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Runs `reuse lint` on the sources: in a git checkout, on what git tracks; elsewhere (the source
# release, unpacked), on a copy without the build folder, which holds nothing of the sources.
#   cmake -DREUSE=... -DSOURCE=... -DWORK=... -P reuse.cmake

set(root "${SOURCE}")
if(NOT EXISTS "${SOURCE}/.git")
    set(root "${WORK}")
    file(REMOVE_RECURSE "${WORK}")
    file(COPY "${SOURCE}/" DESTINATION "${WORK}" PATTERN build EXCLUDE)
endif()
# Run from the root: reuse globs the path it is given, brackets and all. In one process: a pool
# of workers may outlive an interrupted run.
execute_process(COMMAND ${REUSE} --no-multiprocessing --root . lint WORKING_DIRECTORY "${root}"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${SOURCE} has a file without its copyright or license (reuse lint, above)")
endif()
