# The page travels inside the module: the files the browser view is served,
# compiled in as constant data (ResourceProvider.cpp maps request paths onto
# them). The framework's page library comes from the JUCE tree as it is.
set(SKARVEL_JUCE_PAGE_LIBRARY_DIR ${SKARVEL_JUCE_DIR}/modules/juce_gui_extra/native/javascript)

set(SKARVEL_PAGE_ASSETS
    ${CMAKE_SOURCE_DIR}/ui/index.html
    ${SKARVEL_JUCE_PAGE_LIBRARY_DIR}/index.js
    ${CMAKE_SOURCE_DIR}/ui/js/i18n.js
    ${SKARVEL_JUCE_PAGE_LIBRARY_DIR}/check_native_interop.js
    ${CMAKE_SOURCE_DIR}/ui/img/paper1.jpg
    ${CMAKE_SOURCE_DIR}/ui/img/butterfly2_bw.png
    ${CMAKE_SOURCE_DIR}/ui/modules/preset-manager.js
    ${CMAKE_SOURCE_DIR}/ui/css/eb-garamond.css
    ${CMAKE_SOURCE_DIR}/ui/fonts/EBGaramond-Regular.woff2
    ${CMAKE_SOURCE_DIR}/ui/fonts/EBGaramond-Italic.woff2
    ${CMAKE_SOURCE_DIR}/ui/fonts/EBGaramond-Bold.woff2)

foreach(asset IN LISTS SKARVEL_PAGE_ASSETS)
    if(NOT EXISTS ${asset})
        message(FATAL_ERROR "Page file missing: ${asset}")
    endif()
endforeach()

juce_add_binary_data(SkarvelPageAssets
    HEADER_NAME PageAssets.h
    NAMESPACE PageAssets
    SOURCES ${SKARVEL_PAGE_ASSETS})

# Shared code is linked into a shared object, which keeps the page data to itself.
set_target_properties(SkarvelPageAssets PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden)

target_link_libraries(Skarvel PRIVATE SkarvelPageAssets)
