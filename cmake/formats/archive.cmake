# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The archives of the plain install, the tarball and Windows' zip: their module (formats.txt),
# loaded by targets.cmake in whichever process reads the formats. fn_archive_package runs at
# configure (packaging.cmake), fn_archive_packed under cpack (cpack/packed.cmake);
# fn_archive_version wherever a name is spelled.

# fn_archive_version(VAR VERSION): a file's name, which nothing sorts: [A-Za-z0-9_.-].
function(fn_archive_version var version)
    string(REPLACE "~" "-" version "${version}")
    set(${var} "${version}" PARENT_SCOPE)
endfunction()

# fn_archive_version_characters(VAR): what a file's name may hold of a version.
function(fn_archive_version_characters var)
    set(${var} "^[A-Za-z0-9_][A-Za-z0-9._-]*$" PARENT_SCOPE)
endfunction()

# fn_archive_package(FORMAT FILE MACHINE STATIC MISSING): CPack's own archive of the install,
# named FILE; MACHINE and STATIC are not the archive's to say. cpack adds the generator's ending
# to the name it is given, as the format's pattern has it.
function(fn_archive_package format file machine static missing)
    fn_format(packer ${format} packer)
    fn_format(pattern ${format} file)
    string(REGEX REPLACE "^.*{machine}" "" ending "${pattern}")
    string(LENGTH "${file}" length)
    string(LENGTH "${ending}" ending)
    math(EXPR length "${length} - ${ending}")
    string(SUBSTRING "${file}" 0 ${length} name)
    set(CPACK_GENERATOR ${packer} PARENT_SCOPE)
    set(CPACK_PACKAGE_FILE_NAME ${name} PARENT_SCOPE)
    set(${missing} "" PARENT_SCOPE)
endfunction()

# fn_archive_packed(PATH STAGING EPOCH): CPack's TGZ and ZIP add the files in the order the file
# system lists them, and the zip's times as the time zone has them: PATH is packed again from
# STAGING, its top folder, by fnrelease.archive, sorted by name, dated EPOCH, root's, its modes
# u=rwX,go=rX.
function(fn_archive_packed path staging epoch)
    execute_process(COMMAND ${CPACK_FN_PYTHON} -B -m fnrelease.archive
                            --epoch ${epoch} "${staging}" "${path}"
                    WORKING_DIRECTORY ${CPACK_FN_SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
