# The built UninstallFree.exe checked as a file: PE32 i386, GUI subsystem, system DLLs only,
# its resources. Included from tests/win32/CMakeLists.txt.
if(TARGET UninstallFree)
    add_test(NAME uninstaller_file_checks
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_executable.sh $<TARGET_FILE:UninstallFree>)
    set_tests_properties(uninstaller_file_checks PROPERTIES
        ENVIRONMENT "OBJDUMP=${CMAKE_OBJDUMP}")
endif()
