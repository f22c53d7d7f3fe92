# The built bundle in real hosts: a bare VST3 host that talks to the factory
# directly, and the framework's own VST3 hosting as a DAW uses it. This is a
# separate program with its own copy of the framework (built for hosting), so it
# reaches the bundle only as any host would.
juce_add_console_app(skarvel_host_tests PRODUCT_NAME "skarvel_host_tests")

file(GLOB SKARVEL_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.cpp)
target_sources(skarvel_host_tests PRIVATE
    ${SKARVEL_HOST_TEST_SOURCES}
    ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/TempHome.cpp)

target_include_directories(skarvel_host_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)

target_compile_definitions(skarvel_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1
    SKARVEL_VST3_BUNDLE="$<PATH:GET_PARENT_PATH,$<PATH:GET_PARENT_PATH,$<TARGET_FILE_DIR:Skarvel_VST3>>>")

target_link_libraries(skarvel_host_tests PRIVATE
    juce::juce_audio_processors
    PkgConfig::SKARVEL_CODECS
    GTest::gtest
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

add_dependencies(skarvel_host_tests Skarvel_VST3)

add_test(NAME host COMMAND $<TARGET_FILE:skarvel_host_tests>)

# A failed or refused creation must leave nothing behind.
find_program(VALGRIND valgrind)
if(VALGRIND)
    add_test(NAME host_leaks
             COMMAND ${VALGRIND} --quiet --leak-check=full --errors-for-leak-kinds=definite
                     --error-exitcode=99 $<TARGET_FILE:skarvel_host_tests> --gtest_filter=BareHost*)
endif()
