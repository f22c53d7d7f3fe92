# Benchmarks print figures; they are built on request, never run by the tests.
file(GLOB SKARVEL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)

if(SKARVEL_BENCH_SOURCES)
    # The temporary HOME keeps the factory presets that every processor writes out of the real home.
    add_executable(skarvel_bench EXCLUDE_FROM_ALL
        ${SKARVEL_BENCH_SOURCES}
        ${CMAKE_SOURCE_DIR}/tests/support/TempHome.cpp)
    target_include_directories(skarvel_bench PRIVATE
        ${CMAKE_SOURCE_DIR}
        $<TARGET_PROPERTY:Skarvel,INCLUDE_DIRECTORIES>)
    target_compile_definitions(skarvel_bench PRIVATE
        $<TARGET_PROPERTY:Skarvel,COMPILE_DEFINITIONS>)
    target_link_libraries(skarvel_bench PRIVATE Skarvel)
endif()
