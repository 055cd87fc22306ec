# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Stops the release where the work tree differs from its last commit: the programs and packages
# are made from the work tree, the source release from the commit. Run at configure, when the
# release's build starts and before it is put in place, so an edit made in between is caught.
# FN_DIST_ALLOW_CHANGES=1 in the environment lets the run it is given to go on, with a warning:
# kept anywhere, it would let every later one through.
#   cmake -DGIT=... -DSOURCE=... -P unchanged-tree.cmake   (or included, with both set)

set(allow_changes "$ENV{FN_DIST_ALLOW_CHANGES}")
execute_process(COMMAND ${GIT} -C ${SOURCE} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changed RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "git cannot tell whether ${SOURCE} has changed")
elseif(changed AND allow_changes)
    message(WARNING "The source release is made from the last commit, which lacks these "
                    "changes that the programs have:\n${changed}")
elseif(changed)
    message(FATAL_ERROR "The programs are built from the work tree and the source release from "
                        "the last commit, which lacks these changes:\n${changed}"
                        "Commit them, or run with FN_DIST_ALLOW_CHANGES=1 in the environment to "
                        "go on.")
endif()
