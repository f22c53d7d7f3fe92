# The editor tests run the real browser view. Its helper program loads the
# binary that holds the framework and calls into it; the dynamic loader only
# loads shared objects, not programs, so the suite (tests, shared code and
# framework) is a shared library and skarvel_editor_tests is a launcher whose
# main comes from that library, as a host's plug-in does.
file(GLOB SKARVEL_EDITOR_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/editor/*.cpp)

# A library that replaced malloc would replace it for the whole test program;
# these tests count no allocations.
set(skarvel_editor_test_support ${SKARVEL_TEST_SUPPORT})
list(REMOVE_ITEM skarvel_editor_test_support ${SKARVEL_ALLOCATION_COUNTING})

add_library(skarvel_editor_suite SHARED ${SKARVEL_EDITOR_TEST_SOURCES} ${skarvel_editor_test_support})
target_include_directories(skarvel_editor_suite PRIVATE
    ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/tests
    $<TARGET_PROPERTY:Skarvel,INCLUDE_DIRECTORIES>)
target_compile_definitions(skarvel_editor_suite PRIVATE
    $<TARGET_PROPERTY:Skarvel,COMPILE_DEFINITIONS>
    SKARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SKARVEL_JUCE_PAGE_LIBRARY_DIR="${SKARVEL_JUCE_PAGE_LIBRARY_DIR}")
# X11: the embedding tests make a client window of their own.
target_link_libraries(skarvel_editor_suite PRIVATE Skarvel GTest::gtest X11)

set(skarvel_editor_launcher ${CMAKE_CURRENT_BINARY_DIR}/skarvel_editor_launcher.cpp)
file(WRITE ${skarvel_editor_launcher} "// main() is the suite library's.\n")
add_executable(skarvel_editor_tests ${skarvel_editor_launcher})
target_link_libraries(skarvel_editor_tests PRIVATE skarvel_editor_suite)

# The browser view's helper is a separate process: end the whole group on a time-out.
add_test(NAME editor
         COMMAND timeout -k 10 900 xvfb-run -a -s "-screen 0 1280x800x24" ${SKARVEL_TEST_LAUNCHER} $<TARGET_FILE:skarvel_editor_tests>)
set_tests_properties(editor PROPERTIES ENVIRONMENT "GTEST_COLOR=0")

# The bundle's editor in the framework's VST3 hosting needs a display too:
# the host tests' program is run again under Xvfb for those tests alone.
add_test(NAME host_editor
         COMMAND timeout -k 10 900 xvfb-run -a -s "-screen 0 1280x800x24"
                 ${SKARVEL_TEST_LAUNCHER} $<TARGET_FILE:skarvel_host_tests> --gtest_filter=HostEditor.*)
set_tests_properties(host_editor PROPERTIES ENVIRONMENT "GTEST_COLOR=0")
