# Opening the editor, measured (prints figures; built on request, never run by
# the tests). Like the editor tests, the program's code is a shared library:
# the browser view's helper loads the binary that holds the framework, and the
# helper sets up the same browser data folder as the shipped bundle.
file(GLOB SKARVEL_EDITOR_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/editor/*.cpp)
find_package(X11 REQUIRED)

add_library(skarvel_editor_bench_code SHARED EXCLUDE_FROM_ALL
    ${SKARVEL_EDITOR_BENCH_SOURCES}
    ${CMAKE_SOURCE_DIR}/editor/WebViewDataFolder.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/TempHome.cpp)
target_include_directories(skarvel_editor_bench_code PRIVATE
    ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/tests
    $<TARGET_PROPERTY:Skarvel,INCLUDE_DIRECTORIES>)
target_compile_definitions(skarvel_editor_bench_code PRIVATE $<TARGET_PROPERTY:Skarvel,COMPILE_DEFINITIONS>)
target_link_libraries(skarvel_editor_bench_code PRIVATE Skarvel X11::X11)

set(skarvel_editor_bench_launcher ${CMAKE_CURRENT_BINARY_DIR}/skarvel_editor_bench_launcher.cpp)
file(WRITE ${skarvel_editor_bench_launcher} "// main() is the library's.\n")
add_executable(skarvel_editor_bench EXCLUDE_FROM_ALL ${skarvel_editor_bench_launcher})
target_link_libraries(skarvel_editor_bench PRIVATE skarvel_editor_bench_code)
