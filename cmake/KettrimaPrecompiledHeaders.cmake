# Precompiled framework headers.
#
# Nearly every source of the product, the tests and the tools includes the framework's
# GUI or plug-in headers, and parsing them was most of a clean Debug build's compile
# time. Each group of targets whose compile flags agree shares one precompiled header
# (REUSE_FROM); flags that differ make GCC refuse it, and -Winvalid-pch, an error like
# every warning of our own targets (KettrimaWarnings.cmake), stops the build there.
#
# The framework's own module sources are left out: each one includes its module's
# header itself, after defines of its own.

set(KETTRIMA_PCH_FRAMEWORK_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>)

set(KETTRIMA_PCH_TEST_HEADERS
    ${KETTRIMA_PCH_FRAMEWORK_HEADERS}
    <gtest/gtest.h>)

# ccache caches a compile that uses a precompiled header only when it may skip the
# header's defines and time macros; the launcher hands the setting to every compile,
# so no user configuration is needed. -fpch-preprocess keeps the header's use visible
# to ccache's preprocessor run.
foreach(lang C CXX)
    if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
        set(CMAKE_${lang}_COMPILER_LAUNCHER
            env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_${lang}_COMPILER_LAUNCHER})
        set(KETTRIMA_PCH_CCACHE ON)
    endif()
endforeach()

file(GLOB KETTRIMA_FRAMEWORK_MODULE_SOURCES ${JUCE_MODULES_DIR}/*/*.cpp)

# Gives `target` its own precompiled header made of `headers`, or, with REUSE_FROM,
# the one of another target.
function(kettrima_precompile_headers target)
    cmake_parse_arguments(arg "" "REUSE_FROM" "HEADERS" ${ARGN})
    if(arg_REUSE_FROM)
        target_precompile_headers(${target} REUSE_FROM ${arg_REUSE_FROM})
    else()
        target_precompile_headers(${target} PRIVATE ${arg_HEADERS})
    endif()
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    if(KETTRIMA_PCH_CCACHE)
        target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
    set_source_files_properties(${KETTRIMA_FRAMEWORK_MODULE_SOURCES}
        TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
