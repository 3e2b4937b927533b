# The product: build/win32/UninstallFree.exe, a GUI-subsystem program with its resources, stripped,
# importing only system DLLs (the compiler's run-time is linked in statically), all but kernel32 and
# msvcrt delay-loaded (cmake/win32.cmake).
enable_language(RC)

# One recipe for every build of the uninstaller (the benchmark links an icon-less one from the same
# objects). Each writes a link map beside it, for the size breakdown; the map changes nothing in
# the executable.
function(add_uninstaller name rc)
    add_executable(${name} WIN32 $<TARGET_OBJECTS:product> ${CMAKE_SOURCE_DIR}/platform/win32/delay_load.cpp ${rc})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE -Wall -Wextra ${WIN32_SIZE_COMPILE_OPTIONS} ${WIN32_FORMATTING_OPTIONS})
    target_compile_definitions(${name} PRIVATE WINVER=0x0601 _WIN32_WINNT=0x0601)
    # windres finds resource.h, app.ico and the manifest through the include path; CMake does not
    # see the files a script names, so they are listed.
    set_property(SOURCE ${rc} APPEND PROPERTY COMPILE_OPTIONS -I ${CMAKE_SOURCE_DIR}/res)
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/res/app.ico
        ${CMAKE_SOURCE_DIR}/res/manifest.rc ${CMAKE_SOURCE_DIR}/res/uninstall.manifest)
    target_link_options(${name} PRIVATE -s -mwindows ${WIN32_LINK_OPTIONS}
        -Wl,-Map,$<TARGET_FILE_DIR:${name}>/${name}.map)
    target_link_libraries(${name} PRIVATE ${WIN32_PRODUCT_LIBS})
    add_dependencies(${name} delay_imports)
endfunction()

add_uninstaller(UninstallFree ${CMAKE_SOURCE_DIR}/res/uninstall.rc)
set_target_properties(UninstallFree PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
