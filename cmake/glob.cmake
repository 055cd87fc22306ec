# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A folder's path as the start of a glob that matches it as it is: a checkout may well be under
# "Backup [2026]", whose brackets a glob would read as a set.
function(fn_glob_escape out path)
    string(REGEX REPLACE "([][*?])" "[\\1]" escaped "${path}")
    set(${out} "${escaped}" PARENT_SCOPE)
endfunction()
