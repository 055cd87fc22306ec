# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Configures copies of the top-level CMakeLists.txt, with the presets, in folders whose paths
# CMake cannot build in, and fails unless each configure stops at once and names the character.
#   cmake -DSOURCE=... -DWORK=... -DGENERATOR=... -P refused-paths.cmake

file(REMOVE_RECURSE "${WORK}")
set(problems "")
function(refused folder build said)
    set(tree "${WORK}/${folder}/fn")
    file(MAKE_DIRECTORY "${tree}")
    foreach(name CMakeLists.txt CMakePresets.json)
        file(COPY_FILE "${SOURCE}/${name}" "${tree}/${name}")
    endforeach()
    # The message's path is the real one, and WORK may be reached through a link: its start is
    # left out.
    if(build STREQUAL "preset")
        set(head "The path of the sources, ")
        set(tail "/${folder}/fn, holds ${said}, with which CMake cannot build.")
        set(command ${CMAKE_COMMAND} --preset dev -G "${GENERATOR}")
    else()
        set(head "The path of the build folder, ")
        set(tail "/${build}, holds ${said}, with which CMake cannot build.")
        set(command ${CMAKE_COMMAND} -S "${tree}" -B "${WORK}/${build}" -G "${GENERATOR}")
    endif()
    execute_process(COMMAND ${command} WORKING_DIRECTORY "${tree}" RESULT_VARIABLE failed
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # CMake wraps the message's lines.
    string(REGEX REPLACE "[ \n]+" " " flat "${output}")
    string(REGEX REPLACE "[ \n]+" " " tail "${tail}")
    string(FIND "${flat}" "${head}" head_at)
    string(FIND "${flat}" "${tail}" tail_at)
    if(NOT failed OR head_at LESS 0 OR tail_at LESS head_at
       OR output MATCHES "compiler identification")
        string(APPEND problems "\n${head}...${tail}\n  was not what configure said at once:\n"
                               "${output}")
        set(problems "${problems}" PARENT_SCOPE)
    endif()
endfunction()

refused("run#12" preset "\"#\"")
refused("a;b" preset "\";\"")
refused("x|y" preset "\"|\"")
refused("a<b>" preset "\"<\"")
refused("say \"hi\"" preset "\"\"\"")
refused("Backup [2026" preset "\"[\" without its pair")
refused("x]y" preset "\"]\" without its pair")
refused("line\nbreak" preset "a line break")
refused("fine" "build#2" "\"#\"")
if(GENERATOR MATCHES "Makefiles")
    refused("c:d" preset "\":\"")
    refused("tab\tx" preset "a tab")
elseif(GENERATOR MATCHES "Ninja")
    refused("cr\rx" preset "a carriage return")
endif()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
