juce_add_plugin(Skarvel
    PRODUCT_NAME "Skarvel"
    COMPANY_NAME "Halvern Audio"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    PLUGIN_MANUFACTURER_CODE Hlvn
    PLUGIN_CODE Skvl
    BUNDLE_ID com.halvernaudio.skarvel
    VERSION 1.9.1
    FORMATS VST3
    VST3_CATEGORIES Fx
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    NEEDS_WEB_BROWSER TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Everything of ours lives in the shared-code library `Skarvel`, which the
# plug-in and every test link. Files that only make sense inside the shipped
# bundle are added to the VST3 target alone.
set(SKARVEL_VST3_ONLY_SOURCES
    ${CMAKE_SOURCE_DIR}/plugin/Vst3Factory.cpp
    ${CMAKE_SOURCE_DIR}/editor/WebViewDataFolder.cpp)

file(GLOB SKARVEL_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/plugin/*.cpp
    ${CMAKE_SOURCE_DIR}/plugin/dsp/*.cpp
    ${CMAKE_SOURCE_DIR}/presets/*.cpp
    ${CMAKE_SOURCE_DIR}/editor/*.cpp)
list(REMOVE_ITEM SKARVEL_SOURCES ${SKARVEL_VST3_ONLY_SOURCES})
target_sources(Skarvel PRIVATE ${SKARVEL_SOURCES})

# The delay engine must round exactly as its plain float arithmetic says: fused multiply-adds
# would round differently. It never looks at floating-point exception flags, which lets the
# compiler vectorise its selects. Its vectors are built into its loops, never passed across
# the ABI, so GCC's note that wide vectors are passed differently with AVX does not apply.
file(GLOB SKARVEL_ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/plugin/dsp/*.cpp)
set(gcc_like $<CXX_COMPILER_ID:GNU,Clang,AppleClang>)
set(SKARVEL_ENGINE_COMPILE_OPTIONS "$<${gcc_like}:-ffp-contract=off>;$<${gcc_like}:-fno-trapping-math>;$<${gcc_like}:-Wno-psabi>")
set_source_files_properties(${CMAKE_SOURCE_DIR}/plugin/DelayEngine.cpp ${SKARVEL_ENGINE_SOURCES}
    PROPERTIES COMPILE_OPTIONS "${SKARVEL_ENGINE_COMPILE_OPTIONS}")

foreach(source IN LISTS SKARVEL_VST3_ONLY_SOURCES)
    if(EXISTS ${source})
        target_sources(Skarvel_VST3 PRIVATE ${source})
    endif()
endforeach()

target_include_directories(Skarvel PUBLIC ${CMAKE_SOURCE_DIR})

target_compile_definitions(Skarvel
    PUBLIC
        JUCE_WEB_BROWSER=1
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        "kVstVersionString=\"VST 3.8.0\"")

target_link_libraries(Skarvel
    PRIVATE
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
        PkgConfig::SKARVEL_CODECS
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Our factory sits in front of the framework's: the framework's entry point is
# renamed inside the VST3 target so that ours is the one the bundle exports.
target_compile_definitions(Skarvel_VST3 PRIVATE GetPluginFactory=juceGetPluginFactory)

# The bundle exports its entry points alone.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(SKARVEL_EXPORTS ${CMAKE_SOURCE_DIR}/plugin/linux/Skarvel.exports)
    target_link_options(Skarvel_VST3 PRIVATE "LINKER:--version-script=${SKARVEL_EXPORTS}")
    set_property(TARGET Skarvel_VST3 APPEND PROPERTY LINK_DEPENDS ${SKARVEL_EXPORTS})
endif()
