# The Windows module carries our own version information and manifest: the
# framework's generated resource script includes ours instead of its own, and
# the linker adds no manifest of its own.
if(WIN32)
    target_compile_definitions(Skarvel PRIVATE
        "JUCE_USER_DEFINED_RC_FILE=\"${CMAKE_SOURCE_DIR}/plugin/windows/Skarvel.rc\"")
    target_include_directories(Skarvel PRIVATE ${CMAKE_SOURCE_DIR}/plugin/windows)
    target_link_options(Skarvel_VST3 PRIVATE /MANIFEST:NO)
endif()
