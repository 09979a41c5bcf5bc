# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DDESKTOP_FILES=<tool> -DSOURCE_DIR=<project> -DWORK=<folder> -P windows-extensions.cmake
# The Windows installer's extensions as desktop_files fills them in, against the
# list written here by hand, and the registry entries OpenWith.cmake makes of them.
set(expected
    .ss0 .ss1 .ss2 .ss3 .ss4 .ss5 .ss6 .ss7 .ss8 .ss9
    .fc0 .fc1 .fc2 .fc3 .fc4 .fc5 .fc6 .fc7 .fc8 .fc9
    .mc0 .mc1 .mc2 .mc3 .mc4 .mc5 .mc6 .mc7 .mc8 .mc9 .mca
    .state .state1 .state2 .state3 .state4 .state5 .state6 .state7 .state8 .state9 .state.auto
    .nst .mst .mss)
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
if(NOT count EQUAL 45)
    message(FATAL_ERROR "${count} extensions written, not 45")
endif()
file(STRINGS ${WORK}/OpenWith.nsh auto REGEX "state\\.auto")
if(NOT auto STREQUAL "  WriteRegStr HKCU \"Software\\Classes\\.state.auto\\OpenWithProgids\" \"\${PROG_ID}\" \"\";  DeleteRegValue HKCU \"Software\\Classes\\.state.auto\\OpenWithProgids\" \"\${PROG_ID}\";  DeleteRegKey /ifempty HKCU \"Software\\Classes\\.state.auto\\OpenWithProgids\";  DeleteRegKey /ifempty HKCU \"Software\\Classes\\.state.auto\"")
    message(FATAL_ERROR "the entries of .state.auto:\n${auto}")
endif()
