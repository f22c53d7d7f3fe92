# The benchmark prints figures; it is built on request, never run by the tests. Like a host, it
# reaches the built bundle (and the peer plug-ins) only through the framework's plug-in hosting,
# with its own copy of the framework built for hosting.
file(GLOB SKARVEL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)

skarvel_add_host_program(skarvel_bench
    SOURCES ${SKARVEL_BENCH_SOURCES}
    DEFINITIONS JUCE_PLUGINHOST_LV2=1)
set_target_properties(skarvel_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)
include(${CMAKE_CURRENT_LIST_DIR}/EditorBench.cmake) # opening the editor, measured
