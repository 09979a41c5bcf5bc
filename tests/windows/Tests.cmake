# SPDX-License-Identifier: GPL-3.0-or-later
# The file access that only Windows has, and the program's window, tested under
# Wine beside the tests both builds run. Those that need Linux (the X server's
# keys, the Debian package, the desktop entry) stay in the Linux build.
quillborne_add_test(tst_windowsfiles SOURCES windows/tst_windowsfiles.cpp FceuxStates.h
    LIBRARIES quillborne_state ZLIB::ZLIB)
target_compile_definitions(tst_windowsfiles PRIVATE ${QUILLBORNE_WINDOWS_DEFINITIONS})
# The program's own window, used through the messages Windows hands it, started
# as quillborne.exe and as quillborne.com.
quillborne_add_test(tst_windowprogram SOURCES windows/tst_windowprogram.cpp LIBRARIES quillborne_state)
add_dependencies(tst_windowprogram quillborne quillborne_console)
target_compile_definitions(tst_windowprogram PRIVATE QUILLBORNE_PROGRAM="$<TARGET_FILE:quillborne>"
    QUILLBORNE_CONSOLE="$<TARGET_FILE:quillborne_console>")
# quillborne.com as cmd.exe runs it when the user types "quillborne".
quillborne_add_test(tst_consoleprogram SOURCES windows/tst_consoleprogram.cpp ExampleStatus.h LIBRARIES quillborne_state)
add_dependencies(tst_consoleprogram quillborne quillborne_console)
target_compile_definitions(tst_consoleprogram PRIVATE QUILLBORNE_PROGRAM="$<TARGET_FILE:quillborne>")
# The Load dialog as Windows' own, driven through its controls.
quillborne_add_test(tst_nativedialog SOURCES windows/tst_nativedialog.cpp LIBRARIES quillborne_platform)
