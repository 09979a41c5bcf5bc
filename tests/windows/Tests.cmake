# SPDX-License-Identifier: GPL-3.0-or-later
# The tests the Windows build runs under Wine: the formats, the command line, the
# fonts of start-up, and the file access that only Windows has (tst_functions,
# written around Linux's locks, FIFOs and users, stays in the Linux build). Those
# that need Linux (the X server's keys, the Debian package, the desktop entry) stay
# in the Linux build.
quillborne_add_test(tst_formats SOURCES tst_formats.cpp FceuxStates.h LIBRARIES quillborne_state ZLIB::ZLIB)
quillborne_add_test(tst_moreformats SOURCES tst_moreformats.cpp MoreStates.h FceuxStates.h LIBRARIES quillborne_state ZLIB::ZLIB)
target_compile_definitions(tst_moreformats PRIVATE QUILLBORNE_MORE_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
quillborne_add_test(tst_statuscommands SOURCES tst_statuscommands.cpp FceuxStates.h
    LIBRARIES quillborne_commands ZLIB::ZLIB)
add_dependencies(tst_statuscommands quillborne)
target_compile_definitions(tst_statuscommands PRIVATE QUILLBORNE_PROGRAM="$<TARGET_FILE:quillborne>"
    QUILLBORNE_MORE_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")

quillborne_add_test(tst_windowsfiles SOURCES windows/tst_windowsfiles.cpp FceuxStates.h
    LIBRARIES quillborne_state ZLIB::ZLIB)
target_compile_definitions(tst_windowsfiles PRIVATE ${QUILLBORNE_WINDOWS_DEFINITIONS})
quillborne_add_test(tst_startupfonts SOURCES tst_startupfonts.cpp LIBRARIES quillborne_startup)
