# The page's files travel inside the module as binary data.
file(GLOB_RECURSE SKARVEL_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/*)
set(SKARVEL_JUCE_PAGE_LIBRARY
    ${SKARVEL_JUCE_DIR}/modules/juce_gui_extra/native/javascript/index.js
    ${SKARVEL_JUCE_DIR}/modules/juce_gui_extra/native/javascript/check_native_interop.js)
