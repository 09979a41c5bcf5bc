# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of the Windows build run under Debian's wine64 (Wine 8) through
# CMAKE_CROSSCOMPILING_EMULATOR, in a Wine prefix of their own inside the build
# folder, which the first test, wine_prefix, makes. GUI tests need an X server
# (scripts/test.sh runs CTest under Xvfb). They find the program's DLLs beside
# quillborne.exe at the top of the build folder, and Qt6Test.dll and the platform
# plugin beside themselves.
find_program(QUILLBORNE_WINE64 wine64 PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-run.sh ${QUILLBORNE_WINE64})
set(wine_prefix ${PROJECT_BINARY_DIR}/wineprefix)
# Not beside quillborne.exe, whose folder holds what it needs and nothing more.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
# Qt looks for its platform plugin beside the program (QT_PLUGIN_PATH does not
# reach it under Wine).
add_custom_target(quillborne_test_dll ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::Test> ${CMAKE_CURRENT_BINARY_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
        ${CMAKE_CURRENT_BINARY_DIR}/platforms
    VERBATIM)
# Wine sees the host's / as drive Z:.
set(QUILLBORNE_WINE_ENVIRONMENT
    "WINEPREFIX=${wine_prefix}"
    "WINEPATH=Z:${PROJECT_BINARY_DIR}"
    # No offer to install Mono or Gecko, and no menu entries on the host.
    "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=")
# The prefix, and a Wine server that stays between the tests (each would start one
# of its own otherwise, seconds each; one already running stays); wine_done ends it.
# Wine's services outlive wineboot: they must not hold CTest's output pipe.
cmake_path(GET QUILLBORNE_WINE64 PARENT_PATH wine_dir)
find_program(QUILLBORNE_WINESERVER wineserver PATHS ${wine_dir} /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
# Wine tells a file system's volume only for a drive of its own: /dev/shm, another
# file system than the prefix's, gets S:, so that a state on Z:/dev/shm opens. A new
# drive counts once the Wine server starts again, and wineboot starts its services.
add_test(NAME wine_prefix
    COMMAND ${CMAKE_COMMAND} -E env ${QUILLBORNE_WINE_ENVIRONMENT} sh -c "\"$0\" -p >/dev/null 2>&1; \"$1\" \"$2\" wineboot --init >/dev/null 2>&1 || exit; [ ! -d /dev/shm ] || { ln -sfn /dev/shm \"$WINEPREFIX/dosdevices/s:\" && \"$0\" -k; \"$0\" -w; \"$0\" -p >/dev/null 2>&1; exec \"$1\" \"$2\" wineboot >/dev/null 2>&1; }"
        ${QUILLBORNE_WINESERVER} ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-run.sh ${QUILLBORNE_WINE64})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
add_test(NAME wine_done COMMAND ${CMAKE_COMMAND} -E env ${QUILLBORNE_WINE_ENVIRONMENT}
    sh -c "\"$0\" -k || true" ${QUILLBORNE_WINESERVER})
set_tests_properties(wine_done PROPERTIES FIXTURES_CLEANUP wine_prefix)
