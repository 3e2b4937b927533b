# Windows build: the real executable, and test programs run under Wine.
target_compile_definitions(product PUBLIC WINVER=0x0601 _WIN32_WINNT=0x0601)
# Small: no unwind tables (nothing throws), no frame pointers (the toolchain keeps them by default
# on this target), every function in its own section so that the linker drops what is never called,
# and the whole program optimised at link time (hence -flto -Os in the link options too). No jump
# threading and no inlining of a function only because it has one caller: both copy code into every
# path that reaches it, which costs more than the jump or the call they save. The stack kept at the
# 4-byte alignment the system's calling convention guarantees, not 16: that would pad the arguments
# of every call, and nothing here needs more (a variable that did would get its own).
# The options clang lacks are listed in a file of their own, which the static checks read too.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/gcc-only-options.txt WIN32_GCC_ONLY_OPTIONS REGEX "^-")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/gcc-only-options.txt)
set(WIN32_SIZE_COMPILE_OPTIONS -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fomit-frame-pointer -ffunction-sections -flto ${WIN32_GCC_ONLY_OPTIONS})
# Formatting through msvcrt.dll (FormatText calls its _vsnwprintf) instead of the toolchain's own
# printf linked in. libstdc++'s headers switch that printf on whenever one of them is included, so
# the C header comes first, with it off.
set(WIN32_FORMATTING_OPTIONS -D__USE_MINGW_ANSI_STDIO=0 -include stdio.h)
target_compile_options(product PRIVATE ${WIN32_SIZE_COMPILE_OPTIONS} ${WIN32_FORMATTING_OPTIONS})

# Only system DLLs at run time: the compiler's own run-time is linked in.
set(WIN32_LINK_OPTIONS -static-libgcc -static-libstdc++ -static -Wl,--gc-sections -flto -Os)
set(WIN32_SYSTEM_LIBS shell32 shlwapi advapi32 user32 kernel32)

# The uninstaller binds at its start only what the start-up code needs (kernel32, and msvcrt, which
# the toolchain's start-up code imports): the loader looks for a static import, and for everything
# that import pulls in, in the program's own folder first, before any code of the program can
# restrict the search. Every other system DLL is delay-loaded: bound at its first call, which comes
# after WinMain has restricted the search to the system folder.
set(WIN32_DELAYED_DLLS advapi32 shell32 shlwapi user32)
set(WIN32_PRODUCT_LIBS "")
# Each is written in its folder under a bare name, from which dlltool names the library's descriptor
# (__DELAY_IMPORT_DESCRIPTOR_libuser32_delay_a), which platform/win32/delay_load.cpp binds.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delay-imports)
foreach(dll IN LISTS WIN32_DELAYED_DLLS)
    find_library(WIN32_IMPORT_LIB_${dll} ${dll} REQUIRED)
    set(delayed ${CMAKE_BINARY_DIR}/delay-imports/lib${dll}_delay.a)
    add_custom_command(OUTPUT ${delayed}
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DIMPORT_LIB=${WIN32_IMPORT_LIB_${dll}}
                -DDLL=${dll}.dll -DOUT=lib${dll}_delay.a -P ${CMAKE_SOURCE_DIR}/cmake/delay-import.cmake
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/delay-imports
        DEPENDS ${CMAKE_SOURCE_DIR}/cmake/delay-import.cmake ${WIN32_IMPORT_LIB_${dll}}
        COMMENT "Delay-load import library for ${dll}.dll")
    list(APPEND WIN32_PRODUCT_LIBS ${delayed})
endforeach()
add_custom_target(delay_imports DEPENDS ${WIN32_PRODUCT_LIBS})
list(APPEND WIN32_PRODUCT_LIBS kernel32)

if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/uninstaller.cmake)
    include(cmake/uninstaller.cmake)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
    add_subdirectory(bench)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/win32/CMakeLists.txt)
    add_subdirectory(tests/win32)
endif()
add_subdirectory(tests/tables)
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/CMakeLists.txt)
    add_subdirectory(tests/e2e)
endif()
