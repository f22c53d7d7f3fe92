# One GoogleTest executable per tests/ folder, each linking the shared-code
# library, so no test recompiles the plug-in's sources.
include(CTest)
find_package(GTest REQUIRED)

file(GLOB SKARVEL_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)

# Counting allocations replaces malloc, which a sanitizer needs for itself.
set(SKARVEL_ALLOCATION_COUNTING
    ${CMAKE_SOURCE_DIR}/tests/support/AllocationCounter.cpp
    ${CMAKE_SOURCE_DIR}/tests/plugin/AudioThreadAllocationTests.cpp)
if(SKARVEL_SANITIZE)
    list(REMOVE_ITEM SKARVEL_TEST_SUPPORT ${SKARVEL_ALLOCATION_COUNTING})
endif()

# skarvel_add_test_suite(<folder> [XVFB])
function(skarvel_add_test_suite folder)
    cmake_parse_arguments(ARG "XVFB" "" "" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(SKARVEL_SANITIZE)
        list(REMOVE_ITEM sources ${SKARVEL_ALLOCATION_COUNTING})
    endif()
    if(NOT sources)
        return()
    endif()
    set(target skarvel_${folder}_tests)
    add_executable(${target} ${sources} ${SKARVEL_TEST_SUPPORT})
    target_include_directories(${target} PRIVATE
        ${CMAKE_SOURCE_DIR}
        ${CMAKE_SOURCE_DIR}/tests
        $<TARGET_PROPERTY:Skarvel,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Skarvel,COMPILE_DEFINITIONS>
        SKARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE Skarvel GTest::gtest)
    if(ARG_XVFB)
        add_test(NAME ${folder}
                 COMMAND timeout -k 10 900 xvfb-run -a -s "-screen 0 1280x800x24" ${SKARVEL_TEST_LAUNCHER} $<TARGET_FILE:${target}>)
    else()
        add_test(NAME ${folder} COMMAND ${SKARVEL_TEST_LAUNCHER} $<TARGET_FILE:${target}>)
    endif()
    set_tests_properties(${folder} PROPERTIES ENVIRONMENT "GTEST_COLOR=0")
endfunction()

skarvel_add_test_suite(plugin)
# The lane helpers are tested built as the engine builds them.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/plugin/LanesTests.cpp
    PROPERTIES COMPILE_OPTIONS "${SKARVEL_ENGINE_COMPILE_OPTIONS}")
skarvel_add_test_suite(presets)

# The engine has a build for processors with AVX2 and one for every other, chosen when the
# module loads. The processor runs the first here; an emulated one without AVX runs the other,
# which must give the same bits.
find_program(QEMU_X86_64 qemu-x86_64)
if(QEMU_X86_64 AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND NOT SKARVEL_SANITIZE)
    add_test(NAME plugin_without_avx2
             COMMAND ${QEMU_X86_64} -cpu qemu64 $<TARGET_FILE:skarvel_plugin_tests> --gtest_filter=*EngineIdentity*:Lanes.*)
    set_tests_properties(plugin_without_avx2 PROPERTIES ENVIRONMENT "GTEST_COLOR=0")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/EditorTests.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/HostTests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ArdourTests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PageTests.cmake)
