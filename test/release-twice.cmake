# Makes the release once more, from a clone at another path, later, under another umask, time
# zone, locale and host name, by another user (when root can be one) and without
# SOURCE_DATE_EPOCH, and fails unless it gives the same files as DIST, byte for byte;
# diffoscope, where installed, shows what differs.
#   cmake -DSOURCE=... -DDIST=... -DWORK=... [-DDIFFOSCOPE=...] -P release-twice.cmake

file(REMOVE_RECURSE "${WORK}")
set(clone "${WORK}/made/somewhere/else/fn")
execute_process(COMMAND git clone --quiet "${SOURCE}" "${clone}" COMMAND_ERROR_IS_FATAL ANY)

# Each condition other than the one this run has.
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
set(other_umask 002)
if(umask MATCHES "002$")
    set(other_umask 022)
endif()
set(other_tz Pacific/Kiritimati) # UTC+14
if("$ENV{TZ}" STREQUAL other_tz)
    set(other_tz America/Adak)
endif()
set(other_locale C.UTF-8)
if("$ENV{LC_ALL}$ENV{LANG}" MATCHES "UTF-8")
    set(other_locale POSIX)
endif()
set(steps "umask ${other_umask} && cmake --preset dist && cmake --build --preset dist")
set(command env -u SOURCE_DATE_EPOCH TZ=${other_tz} LC_ALL=${other_locale} sh -c "${steps}")
# A host name of its own needs a namespace of its own, and another user needs root too.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(user "")
if(uid STREQUAL "0")
    execute_process(COMMAND chown -R 65534:65534 "${WORK}/made" COMMAND_ERROR_IS_FATAL ANY)
    set(command unshare --uts sh -c "hostname fn-built-elsewhere && exec \"$@\"" -
                setpriv --reuid=65534 --regid=65534 --clear-groups ${command})
    set(user ", as user 65534")
endif()
message(STATUS "Making the release again: umask ${other_umask}, TZ=${other_tz}, "
               "LC_ALL=${other_locale}${user}, in ${clone}")
execute_process(COMMAND ${command} WORKING_DIRECTORY "${clone}" COMMAND_ERROR_IS_FATAL ANY
                OUTPUT_QUIET)

set(again "${clone}/build/dist")
file(GLOB first RELATIVE "${DIST}" "${DIST}/*")
file(GLOB second RELATIVE "${again}" "${again}/*")
if(NOT first STREQUAL second)
    message(FATAL_ERROR "The releases hold different files:\n  [${first}]\n  [${second}]")
endif()
set(differ "")
foreach(name IN LISTS first)
    file(SHA256 "${DIST}/${name}" a)
    file(SHA256 "${again}/${name}" b)
    if(NOT a STREQUAL b)
        list(APPEND differ ${name})
        if(DIFFOSCOPE)
            execute_process(COMMAND ${DIFFOSCOPE} "${DIST}/${name}" "${again}/${name}")
        endif()
    endif()
endforeach()
if(differ)
    message(FATAL_ERROR "Made twice, these differ: ${differ}")
endif()
list(LENGTH first count)
message(STATUS "All ${count} files are the same")
