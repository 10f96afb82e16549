# The plug-in target. Its shared-code library `Kettrima` holds the framework's
# modules and every product source; the VST3 wrapper, the tests, the benchmark
# and the tools all link that one library, so the modules compile once.

# The maker's and the publisher's web pages, opened by the editor's logos.
set(KETTRIMA_COMPANY_URL "https://www.quilmora.com")
set(KETTRIMA_PUBLISHER_URL "https://www.tarvo-audio.com")
set(KETTRIMA_COMPANY_EMAIL "info@quilmora.com")

juce_add_plugin(Kettrima
    PRODUCT_NAME "Kettrima"
    COMPANY_NAME "TARVO"
    COMPANY_WEBSITE "${KETTRIMA_COMPANY_URL}"
    COMPANY_EMAIL "${KETTRIMA_COMPANY_EMAIL}"
    VERSION 1.3
    PLUGIN_MANUFACTURER_CODE Nolk
    PLUGIN_CODE Wemp
    FORMATS VST3
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument
    COPY_PLUGIN_AFTER_BUILD FALSE)

include(${CMAKE_CURRENT_LIST_DIR}/FrameworkPatches.cmake)

file(GLOB_RECURSE KETTRIMA_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
target_sources(Kettrima PRIVATE ${KETTRIMA_SOURCES})
target_include_directories(Kettrima PUBLIC ${CMAKE_SOURCE_DIR}/src)

# The image resampler compiles stb_image_resize's loops; optimised in every build
# type, so that Debug test runs resample a picture in milliseconds, not seconds.
# Its own optimisation level would not match the precompiled header's, which it does not need.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/ui/ResampleImage.cpp PROPERTIES
    COMPILE_OPTIONS "-O2"
    SKIP_PRECOMPILE_HEADERS ON)

kettrima_precompile_headers(Kettrima HEADERS ${KETTRIMA_PCH_FRAMEWORK_HEADERS})
# The X11 headers' macros (KeyPress, Status, ...) would spoil the framework's names
# in the files batched after it.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/ui/plugin_ui/GlxErrorFilter.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON)
kettrima_unity_build(Kettrima BATCH_SIZE 8)

target_compile_definitions(Kettrima
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_CDREADER=0
        JUCE_USE_CDBURNER=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        KETTRIMA_COMPANY_URL="${KETTRIMA_COMPANY_URL}"
        KETTRIMA_PUBLISHER_URL="${KETTRIMA_PUBLISHER_URL}")

# Xlib for the filter that keeps a refused OpenGL context request from ending the host.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules(KETTRIMA_X11 REQUIRED IMPORTED_TARGET x11)
    target_link_libraries(Kettrima PRIVATE PkgConfig::KETTRIMA_X11)
endif()

target_link_libraries(Kettrima
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_basics
        juce::juce_opengl
        PkgConfig::KETTRIMA_CODECS
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Everything that links the shared code sees the same headers and definitions.
add_library(kettrima_headers INTERFACE)
target_include_directories(kettrima_headers INTERFACE
    $<TARGET_PROPERTY:Kettrima,INCLUDE_DIRECTORIES>)
target_compile_definitions(kettrima_headers INTERFACE
    $<TARGET_PROPERTY:Kettrima,COMPILE_DEFINITIONS>)
# The framework's folders among them stay system folders (cmake/KettrimaWarnings.cmake).
set_property(TARGET kettrima_headers PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
    ${KETTRIMA_FRAMEWORK_INCLUDE_DIRS})
target_link_libraries(kettrima_headers INTERFACE Kettrima)
