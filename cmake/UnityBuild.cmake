# The libraries' sources compiled a few at a time: each unit includes a handful of the library's
# .cpp files, so the Qt and QCoro headers they share are parsed once per unit instead of once per
# file. With an empty compiler cache this is most of what building the libraries costs.
#
# CMake's own UNITY_BUILD writes absolute paths into its units (until CMake 3.31's
# UNITY_BUILD_RELOCATABLE), so a clone in another folder would hash different units and find
# nothing in the compiler cache. These units name their sources relative to themselves, the same
# in every clone, since the build trees sit inside the checkout.
#
# fernholm_unity_build(<target> [BATCH <n>])
#   Every .cpp source of <target> without options of its own goes into a unit of at most <n>
#   (default 8) sources of the same folder, in name order, under <binary dir>/unity/. A source
#   with its own compile options, definitions or include folders, or with
#   FERNHOLM_COMPILE_ALONE set, keeps compiling alone. With FERNHOLM_UNITY_BUILD off, nothing
#   changes: every source compiles alone, which is how to find which file a unit's error is in.
#
# The sources of a unit share one translation unit, so the names in their anonymous namespaces
# must differ within a folder; a clash fails the build with "redefinition of".

function(fernholm_unity_build target)
    if(NOT FERNHOLM_UNITY_BUILD)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "BATCH" "")
    if(NOT arg_BATCH)
        set(arg_BATCH 8)
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(unit_dir ${binary_dir}/unity)

    set(groups "")
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE in_checkout)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
        if(NOT path MATCHES "\\.cpp$" OR NOT in_checkout OR in_build)
            continue()
        endif()
        set(own "")
        foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                FERNHOLM_COMPILE_ALONE GENERATED)
            get_source_file_property(value ${path} ${property})
            if(value)
                set(own TRUE)
            endif()
        endforeach()
        if(own)
            continue()
        endif()
        cmake_path(GET path PARENT_PATH folder)
        string(MAKE_C_IDENTIFIER "${folder}" group)
        if(NOT group IN_LIST groups)
            list(APPEND groups ${group})
        endif()
        list(APPEND group_${group} ${path})
    endforeach()

    set(units "")
    foreach(group IN LISTS groups)
        list(SORT group_${group})
        list(LENGTH group_${group} count)
        if(count LESS 2)
            continue()
        endif()
        # Even batches: twelve sources with a batch of eight make two units of six.
        math(EXPR batches "(${count} + ${arg_BATCH} - 1) / ${arg_BATCH}")
        math(EXPR per_unit "(${count} + ${batches} - 1) / ${batches}")
        list(GET group_${group} 0 first)
        cmake_path(GET first PARENT_PATH folder)
        cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative_folder)
        string(MAKE_C_IDENTIFIER "${relative_folder}" unit_stem)
        set(index 0)
        set(content "")
        set(in_unit 0)
        foreach(path IN LISTS group_${group})
            cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${unit_dir} OUTPUT_VARIABLE included)
            string(APPEND content "#include \"${included}\"\n")
            math(EXPR in_unit "${in_unit} + 1")
            list(APPEND unit_sources ${path})
            if(in_unit EQUAL per_unit)
                _fernholm_write_unit(${unit_dir}/${unit_stem}_${index}.cpp "${content}")
                list(APPEND units ${unit_dir}/${unit_stem}_${index}.cpp)
                math(EXPR index "${index} + 1")
                set(content "")
                set(in_unit 0)
            endif()
        endforeach()
        if(in_unit GREATER 0)
            _fernholm_write_unit(${unit_dir}/${unit_stem}_${index}.cpp "${content}")
            list(APPEND units ${unit_dir}/${unit_stem}_${index}.cpp)
        endif()
    endforeach()

    if(units)
        # Still sources of the target, so AUTOMOC reads them and their .moc includes, but compiled
        # only through their units.
        set_source_files_properties(${unit_sources} PROPERTIES HEADER_FILE_ONLY ON)
        target_sources(${target} PRIVATE ${units})
        # GCC warns of a type with internal linkage held by a type defined outside the main file,
        # since in a header each file including it would make its own. A unit's sources are such
        # files to GCC, yet each is included once: a coroutine's frame holding a local of a type
        # from its file's anonymous namespace is no fault.
        set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
endfunction()

# Written only when it changes, so a new configure recompiles nothing.
function(_fernholm_write_unit file content)
    file(CONFIGURE OUTPUT ${file} CONTENT "// Generated by cmake/UnityBuild.cmake.\n${content}" @ONLY)
endfunction()
