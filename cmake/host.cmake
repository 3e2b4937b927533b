# Host build: the product compiled against our simulated Windows, tested with GoogleTest.
file(GLOB SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/sim/*.cpp)
add_library(simwin STATIC ${SIM_SOURCES})
target_include_directories(simwin PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(simwin PRIVATE -Wall -Wextra)

find_package(GTest REQUIRED)
include(GoogleTest)
add_subdirectory(tests/host)
