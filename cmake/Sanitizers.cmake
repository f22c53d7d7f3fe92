# -DSKARVEL_SANITIZE=thread or =address,undefined builds everything, the
# framework included, under those sanitizers: threads where the audio, message
# and host threads meet; memory errors and undefined behaviour on outside input.
set(SKARVEL_SANITIZE "" CACHE STRING "Sanitizers to build with (thread, address,undefined or empty)")

if(SKARVEL_SANITIZE)
    set(skarvel_sanitize_flags -fsanitize=${SKARVEL_SANITIZE} -fno-omit-frame-pointer)
    if(SKARVEL_SANITIZE MATCHES "undefined")
        # GCC leaves float-to-int overflow out of "undefined"; every report ends the run.
        list(APPEND skarvel_sanitize_flags -fsanitize=float-cast-overflow
                                           -fno-sanitize-recover=undefined,float-cast-overflow)
    endif()
    if(SKARVEL_SANITIZE MATCHES "address")
        # Line tables only: reports keep their line numbers at a fraction of the build time of full debug information.
        list(APPEND skarvel_sanitize_flags -g1)
    endif()
    add_compile_options(${skarvel_sanitize_flags})
    add_link_options(${skarvel_sanitize_flags})
endif()

# The sanitizers' shadow memory needs a fixed address layout on some kernels:
# every test program of a sanitized build starts through this launcher.
set(SKARVEL_TEST_LAUNCHER "")
if(SKARVEL_SANITIZE)
    set(SKARVEL_TEST_LAUNCHER setarch ${CMAKE_SYSTEM_PROCESSOR} -R)
endif()
