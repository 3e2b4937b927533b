# The product: build/win32/UninstallFree.exe, a GUI-subsystem program with its resources, stripped,
# importing only system DLLs (the compiler's run-time is linked in statically).
enable_language(RC)

add_executable(UninstallFree WIN32 $<TARGET_OBJECTS:product> ${CMAKE_SOURCE_DIR}/res/uninstall.rc)
# windres finds resource.h and app.ico through the include path.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/res/uninstall.rc APPEND PROPERTY COMPILE_OPTIONS -I ${CMAKE_SOURCE_DIR}/res)
target_link_options(UninstallFree PRIVATE -s -mwindows ${WIN32_LINK_OPTIONS})
target_link_libraries(UninstallFree PRIVATE ${WIN32_SYSTEM_LIBS})
set_target_properties(UninstallFree PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
