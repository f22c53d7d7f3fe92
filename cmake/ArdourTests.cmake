# Debian's DAW itself, headless, with the built bundle: a mono strict-I/O
# track, a host preset and a saved session, each a Lua script that the DAW's
# session tool runs on its dummy audio back end in a temporary home.
find_program(ARDOUR_LUA ardour7-lua)
if(ARDOUR_LUA AND NOT SKARVEL_SANITIZE)
    add_test(NAME ardour
             COMMAND ${CMAKE_SOURCE_DIR}/tests/ardour/run
                     "$<PATH:GET_PARENT_PATH,$<PATH:GET_PARENT_PATH,$<PATH:GET_PARENT_PATH,$<TARGET_FILE_DIR:Skarvel_VST3>>>>")
    set_tests_properties(ardour PROPERTIES TIMEOUT 600)
endif()
