# End-to-end scenarios of the built uninstaller under Wine (scenarios.sh), one CTest test each.
# Included by tests/e2e/CMakeLists.txt in the win32 build.

# Holds a file open without delete sharing, for the scenario of an application left running.
add_executable(holder holder.cpp)
target_compile_options(holder PRIVATE -Wall -Wextra)
target_link_options(holder PRIVATE -static-libgcc -static-libstdc++)
# Makes and removes the per-user registry links of the scenarios.
add_executable(keylink keylink.cpp)
target_compile_options(keylink PRIVATE -Wall -Wextra)
target_link_options(keylink PRIVATE -static-libgcc -static-libstdc++)
target_link_libraries(keylink PRIVATE advapi32)
# Races the hand-over in the temporary folder, for the scenarios of a hostile program of the user.
add_executable(racer racer.cpp)
target_compile_options(racer PRIVATE -Wall -Wextra)
target_link_options(racer PRIVATE -static-libgcc -static-libstdc++)
# A DLL planted beside the program under system libraries' names, which records each load.
add_library(planted SHARED planted.cpp)
set_target_properties(planted PROPERTIES PREFIX "")
target_compile_options(planted PRIVATE -Wall -Wextra)
# No run-time of the toolchain's (which would import msvcrt): its entry is DllMain itself.
target_compile_options(planted PRIVATE -fno-exceptions -fno-asynchronous-unwind-tables)
target_link_options(planted PRIVATE -nostdlib -Wl,-e,_DllMain@12)
target_link_libraries(planted PRIVATE kernel32)

if(CMAKE_CROSSCOMPILING)
  if(TARGET UninstallFree)
    set(E2E_UNINSTALLER $<TARGET_FILE:UninstallFree>)
  else()
    set(E2E_UNINSTALLER ${CMAKE_BINARY_DIR}/UninstallFree.exe)
  endif()

  execute_process(COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scenarios.sh --list
                  OUTPUT_VARIABLE E2E_SCENARIOS OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" E2E_SCENARIOS "${E2E_SCENARIOS}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scenarios.sh)

  foreach(scenario IN LISTS E2E_SCENARIOS)
    add_test(NAME e2e_${scenario}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scenarios.sh ${CMAKE_BINARY_DIR} ${scenario})
    # All of them lay out and reset the same two prefixes. Exit code 77: skipped, for a known Wine
    # limitation the scenario names. The time-out only guards against a hang: far above what the
    # longest (a race of 20 rounds) takes on a loaded machine.
    set_tests_properties(e2e_${scenario} PROPERTIES
        ENVIRONMENT "E2E_UNINSTALLER=${E2E_UNINSTALLER};E2E_DRIVER=$<TARGET_FILE:boxdriver>;E2E_HOLDER=$<TARGET_FILE:holder>;E2E_KEYLINK=$<TARGET_FILE:keylink>;E2E_RACER=$<TARGET_FILE:racer>;E2E_PLANTED=$<TARGET_FILE:planted>;E2E_BARE=$<TARGET_FILE:bare>"
        RESOURCE_LOCK e2e_wineprefix
        LABELS e2e
        SKIP_RETURN_CODE 77
        TIMEOUT 900)
  endforeach()
endif()
