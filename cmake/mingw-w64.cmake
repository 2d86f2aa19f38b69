# CMake toolchain file for the Windows program: 64-bit MinGW-w64 with the POSIX thread model and
# the Qt 5.15 built by scripts/windows/toolchain.sh.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         [-DTAVELIN_WIN_QT_PREFIX=DIR]
#
# The Qt prefix comes from the cache variable TAVELIN_WIN_QT_PREFIX, else from the environment
# variable of the same name, else from `scripts/windows/toolchain.sh --print-prefix`. The same
# prefix holds giflib and LAME (lame.pc). Tests run under Wine through scripts/windows/wine-run.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVELIN_MINGW_TRIPLET x86_64-w64-mingw32)
# The -posix names, not the alternatives' plain names: GCC 12's win32 thread model has no
# std::mutex, whatever the machine's alternatives point at.
set(CMAKE_C_COMPILER ${TAVELIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVELIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVELIN_MINGW_TRIPLET}-windres)

if(NOT TAVELIN_WIN_QT_PREFIX)
    if(DEFINED ENV{TAVELIN_WIN_QT_PREFIX} AND NOT "$ENV{TAVELIN_WIN_QT_PREFIX}" STREQUAL "")
        set(TAVELIN_WIN_QT_PREFIX "$ENV{TAVELIN_WIN_QT_PREFIX}")
    else()
        execute_process(
            COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/toolchain.sh" --print-prefix
            OUTPUT_VARIABLE TAVELIN_WIN_QT_PREFIX
            OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE _tavelin_print_prefix_result)
        if(NOT _tavelin_print_prefix_result EQUAL 0)
            message(FATAL_ERROR "scripts/windows/toolchain.sh --print-prefix failed")
        endif()
    endif()
endif()
if(NOT EXISTS "${TAVELIN_WIN_QT_PREFIX}/lib/cmake/Qt5/Qt5Config.cmake")
    message(FATAL_ERROR "No Qt for Windows in '${TAVELIN_WIN_QT_PREFIX}': run scripts/windows/toolchain.sh")
endif()
set(TAVELIN_WIN_QT_PREFIX "${TAVELIN_WIN_QT_PREFIX}" CACHE PATH "Qt 5 for Windows, built by scripts/windows/toolchain.sh")
# try_compile projects read this file again; they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVELIN_WIN_QT_PREFIX)

# Libraries, headers and CMake packages come from the Qt prefix and the MinGW sysroot only;
# programs (moc, rcc, uic, pkg-config) are the build machine's.
set(CMAKE_FIND_ROOT_PATH "${TAVELIN_WIN_QT_PREFIX}" /usr/${TAVELIN_MINGW_TRIPLET})
set(CMAKE_PREFIX_PATH "${TAVELIN_WIN_QT_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the cross prefix's .pc files and none of the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${TAVELIN_WIN_QT_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# M_PI and friends are behind _USE_MATH_DEFINES in MinGW's <cmath>.
set(CMAKE_C_FLAGS_INIT "-D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")

# ctest runs the .exe files under Wine; the wrapper passes the exit status through.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh;--qt-prefix=${TAVELIN_WIN_QT_PREFIX}")
