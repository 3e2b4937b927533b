# Windows build: the real executable, and test programs run under Wine.
target_compile_definitions(product PUBLIC WINVER=0x0601 _WIN32_WINNT=0x0601)
target_compile_options(product PRIVATE -Os)

# Only system DLLs at run time: the compiler's own run-time is linked in.
set(WIN32_LINK_OPTIONS -static-libgcc -static-libstdc++ -static)
set(WIN32_SYSTEM_LIBS shell32 shlwapi advapi32 user32 kernel32)

if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/uninstaller.cmake)
    include(cmake/uninstaller.cmake)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/win32/CMakeLists.txt)
    add_subdirectory(tests/win32)
endif()
add_subdirectory(tests/tables)
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/CMakeLists.txt)
    add_subdirectory(tests/e2e)
endif()
