# The built bundle in real hosts: a bare VST3 host that talks to the factory
# directly, and the framework's own VST3 hosting as a DAW uses it. This is a
# separate program with its own copy of the framework (built for hosting), so it
# reaches the bundle only as any host would.
file(GLOB SKARVEL_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.cpp)

skarvel_add_host_program(skarvel_host_tests
    SOURCES ${SKARVEL_HOST_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/ChildJob.cpp
    LIBRARIES GTest::gtest X11)

# (the editor-window tests start displays of their own and run in entries below)
add_test(NAME host COMMAND ${SKARVEL_TEST_LAUNCHER} $<TARGET_FILE:skarvel_host_tests> --gtest_filter=-EditorInHostWindow.*)

# A failed or refused creation must leave nothing behind (a sanitized build
# checks that itself: valgrind cannot run it).
find_program(VALGRIND valgrind)
if(VALGRIND AND NOT SKARVEL_SANITIZE)
    add_test(NAME host_leaks
             COMMAND ${VALGRIND} --quiet --leak-check=full --errors-for-leak-kinds=definite
                     --error-exitcode=99 $<TARGET_FILE:skarvel_host_tests> --gtest_filter=BareHost*)
endif()

# The bundle's open view outliving its released instance, under Xvfb in a
# process of its own: the framework's hosting in the same process would share
# the module with it.
add_test(NAME host_released_instance
         COMMAND timeout -k 10 300 xvfb-run -a -s "-screen 0 1280x800x24"
                 ${SKARVEL_TEST_LAUNCHER} $<TARGET_FILE:skarvel_host_tests> --gtest_filter=ReleasedInstance.*)
set_tests_properties(host_released_instance PROPERTIES ENVIRONMENT "GTEST_COLOR=0")

# The editor over a host's whole life: the tests start this program again as a
# bare host of its own, to kill it with the editor open and to unload the
# module from it.
add_test(NAME host_editor_life
         COMMAND timeout -k 10 1200 xvfb-run -a -s "-screen 0 1280x800x24"
                 ${SKARVEL_TEST_LAUNCHER} $<TARGET_FILE:skarvel_host_tests> --gtest_filter=EditorLife.*)
set_tests_properties(host_editor_life PROPERTIES ENVIRONMENT "GTEST_COLOR=0")

# The editor in a host's window on displays the tests start themselves (Xvfb,
# with openbox or without a window manager), in bare hosts with Xlib's default
# X error handling.
add_test(NAME host_editor_window
         COMMAND timeout -k 10 900 ${SKARVEL_TEST_LAUNCHER} $<TARGET_FILE:skarvel_host_tests>
                 --gtest_filter=EditorInHostWindow.*-EditorInHostWindow.EveryOpening*)
set_tests_properties(host_editor_window PROPERTIES ENVIRONMENT "GTEST_COLOR=0")

# A hundred openings while the test keeps every CPU busy: alone, so that it
# neither starves the other tests nor is starved further by them.
add_test(NAME host_openings_under_load
         COMMAND timeout -k 10 1200 ${SKARVEL_TEST_LAUNCHER} $<TARGET_FILE:skarvel_host_tests>
                 --gtest_filter=EditorInHostWindow.EveryOpening*)
set_tests_properties(host_openings_under_load PROPERTIES ENVIRONMENT "GTEST_COLOR=0" RUN_SERIAL TRUE)
