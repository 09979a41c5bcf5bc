# SPDX-License-Identifier: GPL-3.0-or-later
# QUILLBORNE_EXTENSIONS: the extensions the program serves (".fc0" ...), as the
# save-state file type lists them for the Linux desktop; Windows' "Open with" takes
# exact extensions only, so patterns with further wildcards are left out.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/freedesktop/io.github.quillborne.Quillborne.mime.xml globs
    REGEX "<glob pattern=")
set(QUILLBORNE_EXTENSIONS)
foreach(line IN LISTS globs)
    if(line MATCHES "pattern=\"\\*(\\.[A-Za-z0-9_.]+)\"")
        list(APPEND QUILLBORNE_EXTENSIONS ${CMAKE_MATCH_1})
    endif()
endforeach()
list(REMOVE_DUPLICATES QUILLBORNE_EXTENSIONS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/freedesktop/io.github.quillborne.Quillborne.mime.xml)
