# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (its POSIX threads flavour, which the
# C++ standard library's threads need), against zlib from Debian's MinGW package and the libraries
# that scripts/windows-deps.sh builds into SEQUESTOR_WINDOWS_DEPS. Programs are linked statically,
# so they run with no DLL beside them but the system's; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

if(NOT SEQUESTOR_WINDOWS_DEPS)
    if(DEFINED ENV{SEQUESTOR_WINDOWS_DEPS})
        set(SEQUESTOR_WINDOWS_DEPS $ENV{SEQUESTOR_WINDOWS_DEPS})
    elseif(DEFINED ENV{XDG_CACHE_HOME})
        set(SEQUESTOR_WINDOWS_DEPS $ENV{XDG_CACHE_HOME}/orvane-sequestor/windows-deps)
    else()
        set(SEQUESTOR_WINDOWS_DEPS $ENV{HOME}/.cache/orvane-sequestor/windows-deps)
    endif()
endif()
set(SEQUESTOR_WINDOWS_DEPS ${SEQUESTOR_WINDOWS_DEPS} CACHE PATH
    "Prefix of the Windows libraries that scripts/windows-deps.sh builds")

# Libraries and headers only from the Windows prefixes; programs (wx-config among them, which
# prints the flags of the Windows build) from the host.
set(CMAKE_FIND_ROOT_PATH ${SEQUESTOR_WINDOWS_DEPS} /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(wxWidgets_CONFIG_EXECUTABLE ${SEQUESTOR_WINDOWS_DEPS}/bin/wx-config CACHE FILEPATH "")
# The static archives, not the import libraries of DLLs that would have to ship beside.
set(ZLIB_USE_STATIC_LIBS ON)
set(OPENSSL_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine, in a Wine prefix of the build directory's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh
    ${CMAKE_BINARY_DIR}/wine-prefix)
