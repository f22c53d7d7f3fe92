# A program that reaches the built bundle only as a host does: through the
# framework's plug-in hosting, with its own copy of the framework built for
# hosting. It knows the bundle's path as SKARVEL_VST3_BUNDLE.
#   skarvel_add_host_program(<target> SOURCES ... [DEFINITIONS ...] [LIBRARIES ...])
function(skarvel_add_host_program target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS;LIBRARIES" ${ARGN})

    juce_add_console_app(${target} PRODUCT_NAME "${target}")
    target_sources(${target} PRIVATE ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/TempHome.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)

    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_STANDALONE_APPLICATION=1
        SKARVEL_VST3_BUNDLE="$<PATH:GET_PARENT_PATH,$<PATH:GET_PARENT_PATH,$<TARGET_FILE_DIR:Skarvel_VST3>>>"
        ${ARG_DEFINITIONS})

    target_link_libraries(${target} PRIVATE
        juce::juce_audio_processors
        PkgConfig::SKARVEL_CODECS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        ${ARG_LIBRARIES})

    # The host is not under test: outside a thread check it is compiled as in
    # the plain build, whose objects it reuses, and only linked with the
    # sanitizer runtime, which a process loading the instrumented bundle needs.
    if(SKARVEL_SANITIZE AND NOT SKARVEL_SANITIZE MATCHES "thread")
        set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
    endif()

    add_dependencies(${target} Skarvel_VST3)
endfunction()
