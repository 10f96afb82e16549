# Warnings are errors in the project's own files.
#
# The framework's package installs its headers outside the compiler's system folders,
# so what GCC finds in them would count as ours. Its module targets hand their include
# folders on as system folders instead (-isystem): warnings inside the framework's
# headers and its bundled SDKs are not reported, wherever our code includes them.
#
# Every target that compiles a file of our own treats warnings as errors, apart from the
# framework's module sources and the patched VST3 wrapper it compiles: they keep the
# same warning flags, and their warnings stay warnings.

# The framework's interface targets: its modules, the VST3, LV2 and ARA header sets and
# the system libraries it finds through pkg-config.
function(kettrima_framework_headers_as_system)
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
    set(framework_dirs "")
    foreach(target IN LISTS targets)
        if(NOT target MATCHES "^(juce|pkgconfig)_")
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
        if(type STREQUAL "INTERFACE_LIBRARY" AND dirs)
            set_property(TARGET ${target} PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${dirs}")
            list(APPEND framework_dirs "${dirs}")
        endif()
    endforeach()
    if(framework_dirs STREQUAL "")
        message(FATAL_ERROR "The framework's package defines no module targets with include folders")
    endif()
    set(KETTRIMA_FRAMEWORK_INCLUDE_DIRS "${framework_dirs}" PARENT_SCOPE)
endfunction()

kettrima_framework_headers_as_system()

# Another compiler or a newer GCC may warn of more; OFF builds with the warnings shown
# until they are fixed.
option(KETTRIMA_WARNINGS_AS_ERRORS "Treat warnings in the project's own files as errors" ON)

# Every target defined in `dir` and the folders below it.
function(_kettrima_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        _kettrima_targets_below(${subdir} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# Called once every target is defined: -Werror for each target with a source of the
# project's own (under the source tree, outside the build tree), -Wno-error for the
# framework's sources compiled into it. GCC 12 takes the framework's listener lists,
# which note the address of a local iterator while they call, for dangling pointers in
# optimised builds; that one is not shown for its sources (its headers are system ones).
function(kettrima_warnings_as_errors)
    if(NOT KETTRIMA_WARNINGS_AS_ERRORS)
        return()
    endif()
    _kettrima_targets_below(${CMAKE_SOURCE_DIR} targets)
    set(framework_sources ${KETTRIMA_FRAMEWORK_MODULE_SOURCES} ${KETTRIMA_PATCHED_FRAMEWORK_SOURCES})
    set(gcc12 "$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_GREATER_EQUAL:$<CXX_COMPILER_VERSION>,12>>")
    set(framework_options -Wno-error "$<${gcc12}:-Wno-dangling-pointer>")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        if(NOT sources)
            set(sources "")
        endif()
        set(own FALSE)
        foreach(source IN LISTS sources)
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${target_dir}")
            string(FIND "${path}" "${CMAKE_SOURCE_DIR}/" in_source)
            string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build)
            if(in_source EQUAL 0 AND NOT in_build EQUAL 0)
                set(own TRUE)
                break()
            endif()
        endforeach()
        if(own)
            target_compile_options(${target} PRIVATE -Werror)
            set_source_files_properties(${framework_sources} TARGET_DIRECTORY ${target}
                PROPERTIES COMPILE_OPTIONS "${framework_options}")
        endif()
    endforeach()
endfunction()
