# The framework's VST3 client, compiled from a patched copy of its wrapper source.
#
# The client appends a trailer of its own to the host state and, reading a state back,
# trusts the trailer's 64-bit size field and the counts inside its private data before
# the plug-in's code runs; a spoilt or hostile state ends the host there. The patch
# (cmake/framework/juce_VST3_Wrapper.patch) checks both. It is applied at configure time
# to a copy of the packaged source; when the packaged source no longer matches it, the
# configure stops.

function(kettrima_patch_vst3_client)
    set(client_target juce_audio_plugin_client_VST3)
    if(NOT TARGET ${client_target})
        message(FATAL_ERROR "The framework's VST3 client target ${client_target} is missing")
    endif()

    get_target_property(client_sources ${client_target} INTERFACE_SOURCES)
    set(client_source "")
    foreach(source IN LISTS client_sources)
        if(source MATCHES "/juce_audio_plugin_client_VST3\\.cpp$")
            set(client_source "${source}")
        endif()
    endforeach()
    if(client_source STREQUAL "")
        message(FATAL_ERROR "The framework's VST3 client lists no juce_audio_plugin_client_VST3.cpp")
    endif()

    get_filename_component(module_dir "${client_source}" DIRECTORY)
    set(original "${module_dir}/VST3/juce_VST3_Wrapper.cpp")
    set(patch_file "${CMAKE_SOURCE_DIR}/cmake/framework/juce_VST3_Wrapper.patch")
    set(out_dir "${CMAKE_BINARY_DIR}/framework_patched")
    set(work_dir "${out_dir}/work")
    set(unpatched "${work_dir}/juce_VST3_Wrapper.orig.cpp")
    set(patched_work "${work_dir}/juce_VST3_Wrapper.cpp")
    set(client_work "${work_dir}/juce_audio_plugin_client_VST3.cpp")
    set(patched "${out_dir}/juce_VST3_Wrapper.cpp")
    set(client "${out_dir}/juce_audio_plugin_client_VST3.cpp")

    find_program(KETTRIMA_PATCH_TOOL patch REQUIRED)
    file(MAKE_DIRECTORY "${work_dir}")

    # The package ships the file with Windows line ends; the patch is written with plain ones.
    file(READ "${original}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${unpatched}" "${text}")
    file(REMOVE "${patched_work}")

    execute_process(
        COMMAND "${KETTRIMA_PATCH_TOOL}" --batch --forward --fuzz=0
                --reject-file=- -o "${patched_work}" "${unpatched}" "${patch_file}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT EXISTS "${patched_work}")
        message(FATAL_ERROR
            "The framework's VST3 wrapper no longer matches the patch that bounds its state reading.\n"
            "  source: ${original}\n  patch:  ${patch_file}\n${output}\n"
            "Port the patch to this framework version before building.")
    endif()

    file(WRITE "${client_work}"
        "// The framework's VST3 client with the patched wrapper (see cmake/FrameworkPatches.cmake).\n"
        "#include \"juce_VST3_Wrapper.cpp\"\n")

    # Unchanged outputs keep their time stamps, so a new configure compiles nothing again.
    file(COPY_FILE "${patched_work}" "${patched}" ONLY_IF_DIFFERENT)
    file(COPY_FILE "${client_work}" "${client}" ONLY_IF_DIFFERENT)

    list(TRANSFORM client_sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$" "${client}")
    set_property(TARGET ${client_target} PROPERTY INTERFACE_SOURCES "${client_sources}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")
    set(KETTRIMA_PATCHED_FRAMEWORK_SOURCES "${client}" PARENT_SCOPE)
endfunction()

kettrima_patch_vst3_client()
