# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: cmake -DPROJECT_SOURCE_DIR=<source> -P windows-extensions.cmake
# The extensions the Windows installer registers for "Open with", as
# packaging/windows/Extensions.cmake reads them from the formats: every slot
# name of each emulator, RetroArch's to .state99 and FCEUX's .fcs among them,
# and no extension that is only the last part of a longer name (.auto).
cmake_minimum_required(VERSION 3.22)
include(${PROJECT_SOURCE_DIR}/packaging/windows/Extensions.cmake)
set(expected .fcs .state .nst .mst .mss .mca)
foreach(slot RANGE 0 9)
    list(APPEND expected .ss${slot} .fc${slot} .mc${slot})
endforeach()
foreach(slot RANGE 1 99)
    list(APPEND expected .state${slot})
endforeach()
set(failed FALSE)
foreach(extension IN LISTS expected)
    if(NOT extension IN_LIST QUILLBORNE_EXTENSIONS)
        message(SEND_ERROR "FAIL: ${extension} is not registered")
        set(failed TRUE)
    endif()
endforeach()
foreach(extension IN LISTS QUILLBORNE_EXTENSIONS)
    if(NOT extension IN_LIST expected)
        message(SEND_ERROR "FAIL: ${extension} is registered, which no slot of a served emulator is named")
        set(failed TRUE)
    endif()
endforeach()
list(LENGTH expected wanted)
list(LENGTH QUILLBORNE_EXTENSIONS registered)
if(NOT failed AND NOT wanted EQUAL registered)
    message(SEND_ERROR "FAIL: ${registered} extensions registered, ${wanted} expected")
endif()
