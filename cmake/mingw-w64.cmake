# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: GCC 12, POSIX threads) building
# for 64-bit Windows against the Qt, libjpeg and zlib of a Windows prefix: the
# folder QUILLBORNE_WINDOWS_PREFIX names, else ../shared/windows/prefix beside the
# clone. Configure with -DQT_HOST_PATH=/usr: moc, rcc and uic are the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Read again in every try_compile, where only the environment is passed on.
if(DEFINED ENV{QUILLBORNE_WINDOWS_PREFIX} AND NOT "$ENV{QUILLBORNE_WINDOWS_PREFIX}" STREQUAL "")
    set(QUILLBORNE_WINDOWS_PREFIX "$ENV{QUILLBORNE_WINDOWS_PREFIX}")
elseif(NOT QUILLBORNE_WINDOWS_PREFIX)
    get_filename_component(QUILLBORNE_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../../shared/windows/prefix" ABSOLUTE)
endif()
if(NOT EXISTS "${QUILLBORNE_WINDOWS_PREFIX}/lib/cmake/Qt6")
    message(FATAL_ERROR "No Windows prefix with Qt 6 in ${QUILLBORNE_WINDOWS_PREFIX}: "
        "set QUILLBORNE_WINDOWS_PREFIX, or let scripts/build-windows.sh make one")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLBORNE_WINDOWS_PREFIX)
set(CMAKE_PREFIX_PATH "${QUILLBORNE_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${QUILLBORNE_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Where the host's Qt tools (moc, rcc, uic) are")
endif()
