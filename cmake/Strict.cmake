# SPDX-License-Identifier: GPL-3.0-or-later
# quillborne_strict: the settings every target of ours links, generated moc/uic
# code included, here and in the Windows build's host tool (packaging/windows/host).
add_library(quillborne_strict INTERFACE)
target_compile_definitions(quillborne_strict INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
# Warnings fail the build only where asked: the project's own scripts (and so CI)
# ask, while a packager's build, or one with a newer compiler that warns of more,
# goes through.
option(QUILLBORNE_WERROR "Treat compiler warnings as errors" OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(quillborne_strict INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wconversion)
    if(QUILLBORNE_WERROR)
        target_compile_options(quillborne_strict INTERFACE -Werror)
    endif()
endif()
