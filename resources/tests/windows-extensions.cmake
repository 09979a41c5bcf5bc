# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DDESKTOP_FILES=<tool> -DSERVED_FORMATS=<tool> -DSOURCE_DIR=<project> -DWORK=<folder> -P windows-extensions.cmake
# The Windows installer's extensions as desktop_files fills them in, against those
# the tests' table of the formats gives (served-formats), and the registry entries
# OpenWith.cmake makes of them. Every slot name of each emulator, FCEUX's .fcs and
# RetroArch's slots up to .state99 among them, and no extension that is only the
# last part of a longer name (.state.auto would register .auto, which many
# programs use).
execute_process(COMMAND ${SERVED_FORMATS} windows-extensions OUTPUT_VARIABLE expected
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT expected)
    message(FATAL_ERROR "served-formats failed: ${status}")
endif()
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${DESKTOP_FILES} ${SOURCE_DIR}/packaging/windows/Extensions.cmake.in ${WORK}/Extensions.cmake
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "desktop_files failed: ${status}")
endif()
include(${WORK}/Extensions.cmake)
if(NOT QUILLBORNE_EXTENSIONS STREQUAL expected)
    message(FATAL_ERROR "extensions:\n  ${QUILLBORNE_EXTENSIONS}\nnot\n  ${expected}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DEXTENSIONS=${WORK}/Extensions.cmake -DOUTPUT=${WORK}/OpenWith.nsh
    -P ${SOURCE_DIR}/packaging/windows/OpenWith.cmake RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "OpenWith.cmake failed: ${status}")
endif()
file(STRINGS ${WORK}/OpenWith.nsh written REGEX "WriteRegStr")
list(LENGTH written count)
list(LENGTH expected served)
if(NOT count EQUAL served)
    message(FATAL_ERROR "${count} extensions written, not ${served}")
endif()
file(STRINGS ${WORK}/OpenWith.nsh fcs REGEX "Classes.\\.fcs.OpenWithProgids")
if(NOT fcs STREQUAL "  WriteRegStr HKCU \"Software\\Classes\\.fcs\\OpenWithProgids\" \"\${PROG_ID}\" \"\";  DeleteRegValue HKCU \"Software\\Classes\\.fcs\\OpenWithProgids\" \"\${PROG_ID}\";  DeleteRegKey /ifempty HKCU \"Software\\Classes\\.fcs\\OpenWithProgids\"")
    message(FATAL_ERROR "the entries of .fcs:\n${fcs}")
endif()
file(STRINGS ${WORK}/OpenWith.nsh auto REGEX "\\.auto")
if(auto)
    message(FATAL_ERROR "an extension that is only the end of a longer name:\n${auto}")
endif()
