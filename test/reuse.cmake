# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Runs `reuse lint` on the files the release takes, copied (fnrelease/sources.py): what git
# tracks in a checkout, or an unpacked source archive's files; neither a build folder, wherever
# it is, nor a packager's files beside the sources (debian/), which are not fn's to license.
#   cmake -DREUSE=... -DPYTHON=... -DSOURCE=... -DWORK=... -P reuse.cmake

execute_process(COMMAND ${PYTHON} "${SOURCE}/fnrelease/sources.py" "${SOURCE}" "${WORK}"
                COMMAND_ERROR_IS_FATAL ANY)
# Run from the root: reuse globs the path it is given, brackets and all. In one process: a pool
# of workers may outlive an interrupted run.
execute_process(COMMAND ${REUSE} --no-multiprocessing --root . lint WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${SOURCE} has a file without its copyright or license (reuse lint, above)")
endif()
