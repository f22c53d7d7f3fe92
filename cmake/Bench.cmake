# The benchmarks print figures; they are built on request, never run by the tests.

# Plug-ins as a host loads them: like a host, it reaches the built bundle (and the peer plug-ins)
# only through the framework's plug-in hosting, with its own copy of the framework built for hosting.
file(GLOB SKARVEL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/common/*.cpp)

skarvel_add_host_program(skarvel_bench
    SOURCES ${SKARVEL_BENCH_SOURCES}
    DEFINITIONS JUCE_PLUGINHOST_LV2=1)
set_target_properties(skarvel_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)

# The engine alone, in-process: it links the shared-code library as the tests do, and the
# framework-type engine the tests keep as the reference.
add_executable(skarvel_engine_bench
    ${CMAKE_SOURCE_DIR}/bench/engine/EngineBenchMain.cpp
    ${CMAKE_SOURCE_DIR}/bench/common/Measurement.cpp
    ${CMAKE_SOURCE_DIR}/tests/plugin/ReferenceDelayEngine.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/TempHome.cpp)
target_include_directories(skarvel_engine_bench PRIVATE
    ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/bench
    ${CMAKE_SOURCE_DIR}/tests
    $<TARGET_PROPERTY:Skarvel,INCLUDE_DIRECTORIES>)
target_compile_definitions(skarvel_engine_bench PRIVATE $<TARGET_PROPERTY:Skarvel,COMPILE_DEFINITIONS>)
target_link_libraries(skarvel_engine_bench PRIVATE Skarvel)
set_target_properties(skarvel_engine_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)

# Restoring and saving a state with many attributes the plug-in does not know.
add_executable(skarvel_state_bench
    ${CMAKE_SOURCE_DIR}/bench/state/StateBenchMain.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/TempHome.cpp)
target_include_directories(skarvel_state_bench PRIVATE
    ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/tests
    $<TARGET_PROPERTY:Skarvel,INCLUDE_DIRECTORIES>)
target_compile_definitions(skarvel_state_bench PRIVATE $<TARGET_PROPERTY:Skarvel,COMPILE_DEFINITIONS>)
target_link_libraries(skarvel_state_bench PRIVATE Skarvel)
set_target_properties(skarvel_state_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)

include(${CMAKE_CURRENT_LIST_DIR}/EditorBench.cmake) # opening the editor, measured
