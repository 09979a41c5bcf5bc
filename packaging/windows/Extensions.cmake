# SPDX-License-Identifier: GPL-3.0-or-later
# QUILLBORNE_EXTENSIONS: the extensions the program serves (".fc0" ...), from the
# patterns() each format in state/formats/ gives. A cross build cannot run the
# program to ask it, so the patterns are read from the source, and a bracket of
# digits ("*.fc[0-9]") stands for each of them. Windows' "Open with" takes exact
# extensions only.
file(GLOB formats ${PROJECT_SOURCE_DIR}/state/formats/*Format.cpp)
set(QUILLBORNE_EXTENSIONS)
foreach(format IN LISTS formats)
    file(READ ${format} source)
    if(NOT source MATCHES "patterns\\(\\) const override[^;]*;")
        continue()
    endif()
    string(REGEX MATCHALL "QStringLiteral\\(\"\\*(\\.[A-Za-z0-9_.]+(\\[[0-9]-[0-9]\\])?)\"\\)" patterns
        "${CMAKE_MATCH_0}")
    foreach(pattern IN LISTS patterns)
        string(REGEX REPLACE "QStringLiteral\\(\"\\*(.*)\"\\)" "\\1" pattern "${pattern}")
        if(pattern MATCHES "^(.*)\\[([0-9])-([0-9])\\]$")
            set(stem ${CMAKE_MATCH_1})
            foreach(digit RANGE ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
                list(APPEND QUILLBORNE_EXTENSIONS ${stem}${digit})
            endforeach()
        else()
            list(APPEND QUILLBORNE_EXTENSIONS ${pattern})
        endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${format})
endforeach()
list(REMOVE_DUPLICATES QUILLBORNE_EXTENSIONS)
if(NOT QUILLBORNE_EXTENSIONS)
    message(FATAL_ERROR "No format in state/formats/ gives its file patterns")
endif()
