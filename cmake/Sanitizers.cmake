# -DSKARVEL_SANITIZE=thread builds everything, the framework included, under
# ThreadSanitizer, for the tests where the audio, message and host threads meet.
set(SKARVEL_SANITIZE "" CACHE STRING "Sanitizer to build with (thread or empty)")

if(SKARVEL_SANITIZE)
    add_compile_options(-fsanitize=${SKARVEL_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${SKARVEL_SANITIZE})
endif()
