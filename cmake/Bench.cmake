# Benchmarks print figures; they are built on request, never run by the tests.
file(GLOB SKARVEL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
