# The page's own tests: node's test runner driving Debian's Chromium.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/page/package.json)
    add_test(NAME page COMMAND npm test --silent WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/page)
    set_tests_properties(page PROPERTIES ENVIRONMENT "SKARVEL_JUCE_DIR=${SKARVEL_JUCE_DIR}")
endif()
