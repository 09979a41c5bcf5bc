# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DEXTENSIONS=<filled Extensions.cmake> -DOUTPUT=<OpenWith.nsh> -P OpenWith.cmake
# The installer's registry entries: "Open with" for every extension the formats
# serve, never the default program, which stays the emulator's.
include(${EXTENSIONS})
if(NOT QUILLBORNE_EXTENSIONS)
    message(FATAL_ERROR "${EXTENSIONS} names no extension")
endif()
set(add "!macro OpenWithAdd\n")
set(remove "!macro OpenWithRemove\n")
foreach(extension IN LISTS QUILLBORNE_EXTENSIONS)
    set(key "Software\\Classes\\${extension}")
    string(APPEND add "  WriteRegStr HKCU \"${key}\\OpenWithProgids\" \"\${PROG_ID}\" \"\"\n")
    string(APPEND remove "  DeleteRegValue HKCU \"${key}\\OpenWithProgids\" \"\${PROG_ID}\"\n"
        "  DeleteRegKey /ifempty HKCU \"${key}\\OpenWithProgids\"\n"
        "  DeleteRegKey /ifempty HKCU \"${key}\"\n")
endforeach()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${add}!macroend\n${remove}!macroend\n" @ONLY)
