# JUCE 8 comes from Debian's source package, unpacked by scripts/setup into a
# cache outside the clone; its location is recorded in <cache>/juce-path.
set(SKARVEL_JUCE_DIR "" CACHE PATH "JUCE source tree (defaults to the one scripts/setup brought)")

if(NOT SKARVEL_JUCE_DIR)
    if(DEFINED ENV{SKARVEL_CACHE})
        set(skarvel_cache "$ENV{SKARVEL_CACHE}")
    elseif(DEFINED ENV{XDG_CACHE_HOME})
        set(skarvel_cache "$ENV{XDG_CACHE_HOME}/skarvel")
    else()
        set(skarvel_cache "$ENV{HOME}/.cache/skarvel")
    endif()
    if(EXISTS "${skarvel_cache}/juce-path")
        file(STRINGS "${skarvel_cache}/juce-path" SKARVEL_JUCE_DIR LIMIT_COUNT 1)
    endif()
endif()

if(NOT EXISTS "${SKARVEL_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "JUCE not found: run scripts/setup first (or pass -DSKARVEL_JUCE_DIR=...)")
endif()

add_subdirectory("${SKARVEL_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# Debian's JUCE links the system codecs instead of bundled copies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SKARVEL_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
