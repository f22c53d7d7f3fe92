# The benchmark prints figures; it is built on request, never run by the tests. Like a host, it
# reaches the built bundle (and the peer plug-ins) only through the framework's plug-in hosting,
# with its own copy of the framework built for hosting.
juce_add_console_app(skarvel_bench PRODUCT_NAME "skarvel_bench")
set_target_properties(skarvel_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)

file(GLOB SKARVEL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
target_sources(skarvel_bench PRIVATE
    ${SKARVEL_BENCH_SOURCES}
    ${CMAKE_SOURCE_DIR}/tests/support/TempHome.cpp)

target_include_directories(skarvel_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)

target_compile_definitions(skarvel_bench PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1
    SKARVEL_VST3_BUNDLE="$<PATH:GET_PARENT_PATH,$<PATH:GET_PARENT_PATH,$<TARGET_FILE_DIR:Skarvel_VST3>>>")

target_link_libraries(skarvel_bench PRIVATE
    juce::juce_audio_processors
    PkgConfig::SKARVEL_CODECS
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

add_dependencies(skarvel_bench Skarvel_VST3)
