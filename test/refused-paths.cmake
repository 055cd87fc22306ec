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
    if(build STREQUAL "preset")
        set(where "the sources, ${tree}")
        set(command ${CMAKE_COMMAND} --preset dev -G "${GENERATOR}")
    else()
        set(where "the build folder, ${WORK}/${build}")
        set(command ${CMAKE_COMMAND} -S "${tree}" -B "${WORK}/${build}" -G "${GENERATOR}")
    endif()
    execute_process(COMMAND ${command} WORKING_DIRECTORY "${tree}" RESULT_VARIABLE failed
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # CMake wraps the message's lines.
    set(expected "The path of ${where}, holds ${said}, with which CMake cannot build.")
    string(REGEX REPLACE "[ \n]+" " " expected "${expected}")
    string(REGEX REPLACE "[ \n]+" " " flat "${output}")
    string(FIND "${flat}" "${expected}" at)
    if(NOT failed OR at LESS 0 OR output MATCHES "compiler identification")
        set(problems "${problems}\n${expected}\n  was not what configure said at once:\n${output}"
            PARENT_SCOPE)
    endif()
endfunction()

refused("issue#12" preset "\"#\"")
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
