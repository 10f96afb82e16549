# Unity builds of our own sources and of the tests.
#
# Most of a TU's compile time is not its own code: GCC redoes the framework headers'
# pending template instantiations in every TU (about 3 s each), which a precompiled
# header cannot store. Compiling a few files of one folder in one TU pays that once per
# batch. Batches never mix folders, so file-local names (anonymous namespaces, statics)
# only need to be unique among the files of one folder; a file that cannot share a TU
# (one that includes the X11 headers, whose macros spoil the framework's names) is
# marked SKIP_UNITY_BUILD_INCLUSION. -DKETTRIMA_UNITY_BUILD=OFF builds every file on
# its own: quicker rebuilds of a single edited file, and a check that each file
# includes what it uses.

option(KETTRIMA_UNITY_BUILD "Compile our sources and tests a few files of a folder per TU" ON)
# Overrides every target's batch size; 0 puts each folder into one TU, which shows every
# clash of file-local names at once, not only those of files batched together.
set(KETTRIMA_UNITY_BATCH_SIZE "" CACHE STRING "Files per unity TU (empty: each target's own; 0: a whole folder)")

# Gives `target` a unity build: its .cpp files under the source tree, BATCH_SIZE at a
# time, each batch from one folder. Files with their own compile options, the
# framework's module sources and generated sources compile on their own.
function(kettrima_unity_build target)
    cmake_parse_arguments(arg "" "BATCH_SIZE" "" ${ARGN})
    if(NOT KETTRIMA_UNITY_BUILD)
        return()
    endif()
    if(NOT KETTRIMA_UNITY_BATCH_SIZE STREQUAL "")
        set(arg_BATCH_SIZE ${KETTRIMA_UNITY_BATCH_SIZE})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # GCC warns of a class whose base lies in an anonymous namespace when the class is
    # defined outside the main file, which is where a batched file's test fixtures are;
    # within one TU there is no second definition the warning could be about.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()

    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    set(folders "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${target_dir}")
        if(NOT path MATCHES "\\.cpp$" OR NOT path MATCHES "^${CMAKE_SOURCE_DIR}/")
            continue()
        endif()
        get_source_file_property(skip "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(options "${path}" TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
        if(skip OR options)
            continue()
        endif()
        get_filename_component(folder "${path}" DIRECTORY)
        file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${folder}")
        string(MAKE_C_IDENTIFIER "${folder}" folder)
        if(NOT folder IN_LIST folders)
            list(APPEND folders ${folder})
            set(files_${folder} "")
        endif()
        list(APPEND files_${folder} "${path}")
    endforeach()

    # A folder's files, in order, in as few batches as BATCH_SIZE allows, of even sizes.
    foreach(folder IN LISTS folders)
        list(LENGTH files_${folder} count)
        if(arg_BATCH_SIZE GREATER 0)
            math(EXPR batches "(${count} + ${arg_BATCH_SIZE} - 1) / ${arg_BATCH_SIZE}")
        else()
            set(batches 1)
        endif()
        set(index 0)
        foreach(path IN LISTS files_${folder})
            math(EXPR batch "${index} * ${batches} / ${count}")
            math(EXPR index "${index} + 1")
            set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
                PROPERTIES UNITY_GROUP ${folder}_${batch})
        endforeach()
    endforeach()
endfunction()
