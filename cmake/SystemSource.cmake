# SPDX-License-Identifier: GPL-3.0-or-later
# What a library meets of the system lives in one source per platform beside a
# header of its own: system/NAME_linux.cpp, system/NAME_win.cpp. Sets out to the
# one for the platform built for.
function(quillborne_system_source out name)
    if(WIN32)
        set(${out} system/${name}_win.cpp PARENT_SCOPE)
    elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(${out} system/${name}_linux.cpp PARENT_SCOPE)
    else()
        message(FATAL_ERROR "No ${CMAKE_CURRENT_SOURCE_DIR}/system/${name}_*.cpp for ${CMAKE_SYSTEM_NAME}")
    endif()
endfunction()
